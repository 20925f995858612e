; SPDX-License-Identifier: GPL-2.0-or-later
; A driver that uses the numeric coprocessor at its initialisation.
%macro ON_INIT 0
        fninit
        fld1
%endmacro
%include "hostile.inc"
