; SPDX-License-Identifier: GPL-2.0-or-later
; A tune for speaker_square.asm: five notes of known pitches and lengths, with a rest.
%define NOTE(hz, ticks, level) dw (1193182 + hz / 2) / hz, ticks | (level << 8)
        db "SQT1"
        dw 6
        NOTE(440, 8, 64)        ; 440 Hz for 8 ticks (0.44 s)
        NOTE(660, 8, 48)
        dw 0, 4 | (0 << 8)      ; a rest of 4 ticks
        NOTE(880, 6, 32)
        NOTE(330, 8, 16)
        NOTE(550, 4, 56)
