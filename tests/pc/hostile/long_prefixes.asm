; SPDX-License-Identifier: GPL-2.0-or-later
; A driver whose song load runs into an instruction of prefixes without end.
%macro ON_LOAD 0
        times 300 db 0F0h
        nop
%endmacro
%include "hostile.inc"
