; SPDX-License-Identifier: GPL-2.0-or-later
; A driver whose initialisation repeats a string instruction of 65535 repetitions without end.
%macro ON_INIT 0
%%again:
        mov cx, 0FFFFh
        rep lodsb
        jmp %%again
%endmacro
%include "hostile.inc"
