; SPDX-License-Identifier: GPL-2.0-or-later
; A driver that ends the program (INT 21h function 4Ch) at its song load.
%macro ON_LOAD 0
        mov ax, 4C00h
        int 21h
%endmacro
%include "hostile.inc"
