; SPDX-License-Identifier: GPL-2.0-or-later
; A song for sbpro_dma.asm: square waves of known pitches on the two sides, a side alone, both
; together at different pitches, and a rest.
%macro NOTE 5 ; left Hz, right Hz, hundredths of a second, left volume, right volume
        dw %1, %2, %3
        db %4, %5
%endmacro
        db "STE1"
        dw 5
        NOTE 440, 0, 40, 64, 0          ; the left side alone
        NOTE 0, 660, 30, 0, 48          ; the right side alone
        NOTE 0, 0, 20, 0, 0             ; a rest
        NOTE 550, 330, 40, 40, 56       ; both, each its own pitch
        NOTE 880, 880, 25, 32, 32
