; SPDX-License-Identifier: GPL-2.0-or-later
; A driver whose entry never returns.
%macro ON_START 0
        jmp $
%endmacro
%include "hostile.inc"
