; SPDX-License-Identifier: GPL-2.0-or-later
; A driver that executes an invalid instruction at its song load.
%macro ON_LOAD 0
        db 0Fh, 0FFh
%endmacro
%include "hostile.inc"
