; SPDX-License-Identifier: GPL-2.0-or-later
; A driver whose timer handler, hooked at the start, never returns.
%macro ON_START 0
        mov bx, runaway
        call hook_timer
%endmacro
%include "hostile.inc"
runaway:
        jmp runaway
