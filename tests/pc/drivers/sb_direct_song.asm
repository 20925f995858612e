; SPDX-License-Identifier: GPL-2.0-or-later
; A song for sb_direct.asm: sawtooth notes of known pitches, lengths and volumes, each shown in
; a channel of its own, with a rest.
%macro NOTE 4 ; Hz, milliseconds, volume, channel
        dw %1, %2
        db %3, %4
%endmacro
        db "SBD1"
        dw 6
        NOTE 440, 400, 64, 1
        NOTE 660, 300, 48, 2
        NOTE 0, 200, 0, 1       ; a rest
        NOTE 880, 300, 40, 3
        NOTE 330, 500, 56, 4
        NOTE 550, 250, 32, 1
