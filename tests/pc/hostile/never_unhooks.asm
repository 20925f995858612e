; SPDX-License-Identifier: GPL-2.0-or-later
; A driver that hooks the timer at its initialisation and never gives it back.
%macro ON_INIT 0
        mov bx, quiet_tick
        call hook_timer
%endmacro
%include "hostile.inc"
