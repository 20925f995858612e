; SPDX-License-Identifier: GPL-2.0-or-later
; A driver whose timer handler, hooked at the start, halts the processor with interrupts off.
%macro ON_START 0
        mov bx, halt
        call hook_timer
%endmacro
%include "hostile.inc"
halt:   cli
        hlt
        iret
