; SPDX-License-Identifier: GPL-2.0-or-later
; A PC speaker driver that plays samples by pulse width.
;
; Channel 0 of the PIT is set to the sample rate the speed setting asks for (mode 3), and IRQ0
; comes to us; the BIOS still sees its tick at 18.2 Hz (TIMER_RETURN). At each interrupt channel
; 2 is started again in mode 0 with a count that follows the sample: its output, which the
; speaker follows, stays low for that many PIT clocks and then high until the next interrupt,
; so that the speaker cone's average position traces the wave.
;
; The settings: the card must be 4, the speaker; the speed gives the sample rate. The IRQ and
; the I/O base mean nothing to it.
;
; The song ("PWM1"):
;   0  4  "PWM1"
;   4 32  the wave: one period in 32 unsigned 8-bit samples, 128 the middle
;  36  1  number of notes, 1 to 100
;  37     the notes, 4 bytes each:
;           0  2  frequency in Hz (0 for a rest; below half the sample rate)
;           2  1  length in fiftieths of a second, 1 to 150
;           3  1  volume, 0..64, shown in all four channels
; After the last note the speaker rests at the middle and the levels read 0.

        bits 16
        cpu 8086
%include "driver.inc"
        DRIVER_HEAD init, load_song, start, stop, shut_down, block

MAX_NOTES       equ 100
SONG_MAX        equ 37 + MAX_NOTES * 4
WAVE            equ song_data + 4

; Entry 1: the settings.
init:   push ds
        push cs
        pop ds
        mov ax, [block + BLK_SPEED]
        call speed_to_divisor
        mov [timer_divisor], ax
        sub ax, 2               ; a count of 1 to divisor - 1: never 0, never past the period
        cmp ax, 255
        jbe .scale
        mov ax, 255
.scale: mov [pwm_scale], al
        mov ax, [timer_divisor]
        call divisor_to_rate
        mov [sample_rate], ax
        cmp word [block + BLK_CARD], CARD_SPEAKER
        jne .done
        mov byte [card_state], 0
.done:  pop ds
        retf

; Entry 2 is load_song (load_song.inc), which reads the song file and hands it to this.
; From the song in song_data (AX bytes) to the note table, 6 bytes a note: step, samples,
; volume, 0. Carry set and AX = the code when the song is not one of ours. DS = CS.
prepare_notes:
        mov cx, ax
        mov ax, ERR_NOT_OUR_SONG
        cmp cx, 37
        jb .bad
        cmp word [song_data], 'PW'
        jne .bad
        cmp word [song_data + 2], 'M1'
        jne .bad
        mov bl, [song_data + 36]
        xor bh, bh
        test bx, bx
        jz .bad
        cmp bx, MAX_NOTES
        ja .bad
        mov [note_count], bx
        shl bx, 1
        shl bx, 1
        add bx, 37
        cmp bx, cx
        ja .bad
        mov si, song_data + 37
        mov di, notes
        mov cx, [note_count]
.note:  push cx
        mov dx, [si]            ; the step: frequency x 65536 / rate
        mov bx, [sample_rate]
        shr bx, 1
        cmp dx, bx
        jae .bad_note
        xor ax, ax
        div word [sample_rate]
        mov [di], ax
        mov al, [si + 2]        ; fiftieths of a second to samples
        xor ah, ah
        test ax, ax
        jz .bad_note
        cmp ax, 150
        ja .bad_note
        mul word [sample_rate]
        mov cx, 50
        div cx
        mov [di + 2], ax
        mov al, [si + 3]
        cmp al, 64
        ja .bad_note
        mov [di + 4], al
        pop cx
        add si, 4
        add di, 6
        loop .note
        mov [notes_end], di
        clc
        ret
.bad_note:
        pop cx
        mov ax, ERR_NOT_OUR_SONG
.bad:   stc
        ret

; Entry 3: the speaker on, the first note, and the timer at the sample rate.
start:  cmp byte [cs:loaded], 1
        jne .done
        cmp byte [cs:hooked], 0
        jne .done
        mov word [cs:phase], 0
        mov byte [cs:count], 1
        mov word [cs:note_at], notes
        call next_note
        in al, SPEAKER_GATE     ; channel 2's gate on, and the speaker following it
        or al, 3
        out SPEAKER_GATE, al
        mov al, 36h             ; channel 0, low byte then high byte, mode 3
        call hook_timer
        mov byte [cs:hooked], 1
.done:  retf

; Entry 4: the timer back to the BIOS, the speaker off.
stop:   call release
        retf

; Entry 5: the same, should entry 4 not have been called.
shut_down:
        call release
        retf

release:
        cmp byte [cs:hooked], 0
        je .done
        call unhook_timer
        mov byte [cs:hooked], 0
        cli
        in al, SPEAKER_GATE
        and al, 0FCh
        out SPEAKER_GATE, al
        mov al, 0B6h            ; channel 2 back to square waves (mode 3)
        out PIT_MODE, al
        xor al, al
        out PIT_CH2, al
        out PIT_CH2, al
        mov word [cs:note_at], 0
        call set_levels
        sti
.done:  ret

; IRQ0: the pulse of the sample made last time, then the next sample.
timer:  push ax
        push bx
        push cx
        mov al, 90h             ; channel 2, low byte only, mode 0: the output low from now
        out PIT_MODE, al
        mov al, [cs:count]
        out PIT_CH2, al         ; ... for this many clocks
        cmp word [cs:note_at], 0
        je .done
        mov ax, [cs:phase]
        add ax, [cs:step]
        mov [cs:phase], ax
        mov cl, 11              ; the top five bits pick the wave's sample
        shr ax, cl
        mov bx, ax
        mov al, [cs:WAVE + bx]
        sub al, 80h             ; centred, times the volume
        imul byte [cs:volume]
        mov cl, 6
        sar ax, cl
        add al, 80h
        mul byte [cs:pwm_scale] ; to a count of 1 .. divisor - 1
        inc ah
        mov [cs:count], ah
        dec word [cs:samples_left]
        jnz .done
        call next_note
.done:  pop cx
        pop bx
        pop ax
        TIMER_RETURN

; The note at note_at begins, or the song ends after the last. Uses AX, BX.
next_note:
        mov bx, [cs:note_at]
        cmp bx, [cs:notes_end]
        jb .play
        mov word [cs:note_at], 0
        mov byte [cs:volume], 0
        mov al, 80h             ; the middle, from now on
        mul byte [cs:pwm_scale]
        inc ah
        mov [cs:count], ah
        jmp set_levels
.play:  mov ax, [cs:bx]
        mov [cs:step], ax
        mov ax, [cs:bx + 2]
        mov [cs:samples_left], ax
        mov al, [cs:bx + 4]
        mov [cs:volume], al
        add bx, 6
        mov [cs:note_at], bx
        ; falls through

; All four level words to the volume that sounds. Uses AX.
set_levels:
        mov al, [cs:volume]
        xor ah, ah
        mov [cs:block + BLK_LEVEL1], ax
        mov [cs:block + BLK_LEVEL2], ax
        mov [cs:block + BLK_LEVEL3], ax
        mov [cs:block + BLK_LEVEL4], ax
        ret

%include "load_song.inc"
%include "timer.inc"

; The driver's state.
card_state      db ERR_CARD     ; 0 once the card is the speaker
loaded          db 0
hooked          db 0
count           db 1            ; channel 2's count for the next pulse
volume          db 0
pwm_scale       db 0            ; the PIT divisor less 2, at most 255
        align 2
sample_rate     dw 0
timer_divisor   dw 0
tick_share      dw 0
old_tick        dd 0
phase           dw 0
step            dw 0
samples_left    dw 0
note_at         dw 0            ; the next note, 0 once the song has ended
notes_end       dw 0
note_count      dw 0

        align 2
block:  times BLK_SIZE db 0

; The notes at the sample rate, 6 bytes each: step, samples, volume, 0.
notes:  times MAX_NOTES * 6 db 0

song_data:
        times SONG_MAX db 0
