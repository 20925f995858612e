; SPDX-License-Identifier: GPL-2.0-or-later
; A Sound Blaster driver that plays by direct output: every sample is written to the DSP with
; command 10h from the timer interrupt.
;
; Channel 0 of the PIT is set to the sample rate the speed setting asks for (mode 2), and IRQ0
; comes to us. Each interrupt writes the sample made at the one before, so the output keeps
; time, then makes the next. The BIOS still sees its tick at 18.2 Hz: the interrupts' PIT clocks
; are added up, and at every 65536 the interrupt goes on to the BIOS's own handler.
;
; The settings: the card 3 or 6 (both take command 10h), the speed (microseconds a sample), the
; I/O base of the DSP. No IRQ line is used.
;
; The song ("SBD1"), little-endian:
;   0  4  "SBD1"
;   4  2  number of notes, 1 to 100
;   6     the notes, 6 bytes each:
;           0  2  frequency in Hz (0 for a rest; below half the sample rate)
;           2  2  length in milliseconds, 1 to 3000
;           4  1  volume, 0..64: the sawtooth's height, and the level shown
;           5  1  the channel (1..4) whose level word shows the note
; The notes sound as sawtooth waves. After the last the output rests at the middle, and the
; levels read 0.

        bits 16
        cpu 8086
%include "driver.inc"
        DRIVER_HEAD init, load_song, start, stop, shut_down, block

MAX_NOTES       equ 100
SONG_MAX        equ 6 + MAX_NOTES * 6

; Entry 1: the settings. The DSP is reset here; whether it answered is told at entry 2.
init:   push ds
        push cs
        pop ds
        mov ax, [block + BLK_PORT]
        mov [sb_base], ax
        mov ax, [block + BLK_SPEED]
        call speed_to_divisor
        mov [timer_divisor], ax
        call divisor_to_rate
        mov [sample_rate], ax
        mov byte [card_state], ERR_CARD
        mov ax, [block + BLK_CARD]
        cmp ax, CARD_SB
        je .card
        cmp ax, CARD_SBPRO
        jne .done
.card:  mov byte [card_state], ERR_NO_CARD
        call dsp_reset
        jc .done
        mov byte [card_state], 0
.done:  pop ds
        retf

; Entry 2 is load_song (load_song.inc), which reads the song file and hands it to this.
; From the song in song_data (AX bytes) to the note table. Carry set and AX = the code when the
; song is not one of ours. DS = CS.
prepare_notes:
        mov cx, ax
        mov ax, ERR_NOT_OUR_SONG
        cmp cx, 6
        jb .bad
        cmp word [song_data], 'SB'
        jne .bad
        cmp word [song_data + 2], 'D1'
        jne .bad
        mov bx, [song_data + 4]
        test bx, bx
        jz .bad
        cmp bx, MAX_NOTES
        ja .bad
        mov [note_count], bx
        shl bx, 1               ; 6 bytes a note
        mov dx, bx
        shl bx, 1
        add bx, dx
        add bx, 6
        cmp bx, cx
        ja .bad
        mov si, song_data + 6
        mov di, notes
        mov cx, [note_count]
.note:  push cx
        ; The step of the phase per sample: frequency x 65536 / rate.
        mov dx, [si]
        mov bx, [sample_rate]
        shr bx, 1
        cmp dx, bx
        jae .bad_note
        xor ax, ax
        div word [sample_rate]
        mov [di], ax
        ; The length in samples: milliseconds x rate / 1000.
        mov ax, [si + 2]
        test ax, ax
        jz .bad_note
        cmp ax, 3000
        ja .bad_note
        mul word [sample_rate]
        mov cx, 1000
        div cx
        test ax, ax
        jnz .length
        inc ax
.length:
        mov [di + 2], ax
        ; The volume, and the level word of the channel named.
        mov al, [si + 4]
        cmp al, 64
        ja .bad_note
        mov [di + 4], al
        mov al, [si + 5]
        dec al
        cmp al, 3
        ja .bad_note
        shl al, 1
        add al, BLK_LEVEL1
        mov [di + 5], al
        pop cx
        add si, 6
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

; Entry 3: the speaker of the card on, the first note, and the timer at the sample rate.
start:  cmp byte [cs:loaded], 1
        jne .done
        cmp byte [cs:hooked], 0
        jne .done
        mov al, 0D1h            ; speaker on
        call dsp_write
        mov byte [cs:sample], 80h
        mov word [cs:phase], 0
        mov byte [cs:level_at], BLK_LEVEL1
        mov word [cs:note_at], notes
        call next_note
        mov al, 34h             ; channel 0, low byte then high byte, mode 2
        call hook_timer
        mov byte [cs:hooked], 1
.done:  retf

; Entry 4: the timer back to the BIOS, the card's speaker off.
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
        mov al, 0D3h            ; speaker off
        call dsp_write
        cli
        mov word [cs:note_at], 0
        call clear_level
        sti
.done:  ret

; IRQ0: the sample made last time to the DSP, then the next.
timer:  push ax
        push bx
        push cx
        push dx
        mov al, 10h             ; direct output of one 8-bit sample
        call dsp_write
        mov al, [cs:sample]
        call dsp_write
        cmp word [cs:note_at], 0
        je .done
        mov ax, [cs:phase]      ; the sawtooth: the phase's top byte, centred, times the volume
        add ax, [cs:step]
        mov [cs:phase], ax
        mov al, ah
        sub al, 80h
        imul byte [cs:volume]
        mov cl, 6
        sar ax, cl
        add al, 80h
        mov [cs:sample], al
        dec word [cs:samples_left]
        jnz .done
        call next_note
.done:  pop dx
        pop cx
        pop bx
        pop ax
        TIMER_RETURN

; The note at note_at begins, or the song ends after the last. Uses AX, BX.
next_note:
        call clear_level
        mov bx, [cs:note_at]
        cmp bx, [cs:notes_end]
        jb .play
        mov word [cs:note_at], 0
        mov byte [cs:sample], 80h
        ret
.play:  mov ax, [cs:bx]
        mov [cs:step], ax
        mov ax, [cs:bx + 2]
        mov [cs:samples_left], ax
        mov al, [cs:bx + 4]
        mov [cs:volume], al
        mov ah, [cs:bx + 5]
        mov [cs:level_at], ah
        add bx, 6
        mov [cs:note_at], bx
        xor ah, ah              ; the level word of the note's channel
        mov bl, [cs:level_at]
        xor bh, bh
        mov [cs:block + bx], ax
        ret

; The level word of the channel that sounded back to 0. Uses BX.
clear_level:
        mov bl, [cs:level_at]
        xor bh, bh
        mov word [cs:block + bx], 0
        ret

%include "load_song.inc"
%include "timer.inc"
%include "sb_dsp.inc"

; The driver's state.
card_state      db ERR_CARD     ; 0 once the card has answered
loaded          db 0
hooked          db 0
sample          db 80h          ; the next sample to output
volume          db 0
level_at        db BLK_LEVEL1   ; DriverBlock's offset of the sounding note's level word
        align 2
sb_base         dw 220h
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

; The notes at the sample rate, 6 bytes each: step, samples, volume, level word offset.
notes:  times MAX_NOTES * 6 db 0

song_data:
        times SONG_MAX db 0
