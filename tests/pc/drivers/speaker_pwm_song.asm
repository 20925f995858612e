; SPDX-License-Identifier: GPL-2.0-or-later
; A song for speaker_pwm.asm: a sine wave at known pitches, lengths and volumes, with a rest.
%macro NOTE 3 ; Hz, fiftieths of a second, volume
        dw %1
        db %2, %3
%endmacro
        db "PWM1"
        ; One period of a sine, 32 samples: 128 + 127 sin(2 pi i / 32), rounded.
        db 128, 153, 177, 199, 218, 234, 245, 253, 255, 253, 245, 234, 218, 199, 177, 153
        db 128, 103, 79, 57, 38, 22, 11, 3, 1, 3, 11, 22, 38, 57, 79, 103
        db 5
        NOTE 440, 20, 64
        NOTE 660, 15, 48
        NOTE 0, 10, 0           ; a rest
        NOTE 330, 20, 56
        NOTE 550, 12, 40
