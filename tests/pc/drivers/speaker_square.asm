; SPDX-License-Identifier: GPL-2.0-or-later
; A PC speaker driver that plays square-wave tunes.
;
; PIT channel 2 in mode 3 makes the tone, and bits 0 and 1 of port 61h (the timer gate and the
; speaker data) let it through to the speaker. The BIOS timer tick, INT 08h at its own 18.2 Hz,
; is hooked but not reprogrammed: every tick first goes to the old handler, which counts the
; BIOS time and acknowledges the interrupt, and then counts down the note that sounds.
;
; The settings: the card must be 4, the speaker; the speed, the IRQ and the I/O base mean
; nothing to it.
;
; The song ("SQT1"):
;   0  4  "SQT1"
;   4  2  number of notes, 1 to 120
;   6     the notes, 4 bytes each:
;           0  2  PIT divisor of the tone (1193182 Hz / divisor), 0 for a rest
;           2  1  length in BIOS ticks (1 to 255)
;           3  1  level shown in channel 1 while it sounds (0..64)
; After the last note the speaker is silent and the levels read 0.

        bits 16
        cpu 8086
%include "driver.inc"
        DRIVER_HEAD init, load_song, start, stop, shut_down, block

SONG_MAX        equ 6 + 120 * 4

; Entry 1: take the settings.
init:   cmp word [cs:block + BLK_CARD], CARD_SPEAKER
        jne .done
        mov byte [cs:card_state], 0
.done:  retf

; Entry 2 is load_song (load_song.inc), which reads the song file and hands it to this.
; From the song in song_data (AX bytes): where its notes end. Carry set and AX = the code when
; the song is not one of ours. DS = CS.
prepare_notes:
        mov cx, ax
        mov ax, ERR_NOT_OUR_SONG
        cmp cx, 6
        jb .bad
        cmp word [song_data], 'SQ'
        jne .bad
        cmp word [song_data + 2], 'T1'
        jne .bad
        mov bx, [song_data + 4]
        test bx, bx
        jz .bad
        cmp bx, 120
        ja .bad
        shl bx, 1
        shl bx, 1
        add bx, 6               ; the notes' end
        cmp bx, cx
        ja .bad
        add bx, song_data
        mov [notes_end], bx
        clc
        ret
.bad:   stc
        ret

; Entry 3: sound the first note and hook the timer tick.
start:  cmp byte [cs:loaded], 1
        jne .done
        cmp byte [cs:hooked], 0
        jne .done
        mov word [cs:note_at], song_data + 6
        call next_note
        push ds
        mov ax, 3508h           ; get the INT 08h vector to ES:BX
        int 21h
        mov [cs:old_tick], bx
        mov [cs:old_tick + 2], es
        push cs
        pop ds
        mov dx, tick
        mov ax, 2508h           ; set it to DS:DX
        int 21h
        pop ds
        mov byte [cs:hooked], 1
.done:  retf

; Entry 4: silence, and give the timer tick back.
stop:   call unhook
        retf

; Entry 5: the same, should entry 4 not have been called.
shut_down:
        call unhook
        retf

unhook: cmp byte [cs:hooked], 0
        je .silent
        push ds
        lds dx, [cs:old_tick]
        mov ax, 2508h
        int 21h
        pop ds
        mov byte [cs:hooked], 0
.silent:
        cli
        mov word [cs:note_at], 0
        call speaker_off
        sti
        ret

; INT 08h: the BIOS's tick first, then one tick off the note that sounds.
tick:   pushf
        call far [cs:old_tick]
        push ax
        push bx
        push si
        cmp word [cs:note_at], 0
        je .done                ; the tune has ended
        dec byte [cs:ticks_left]
        jnz .done
        call next_note
.done:  pop si
        pop bx
        pop ax
        iret

; Starts the note at note_at, or ends the tune after the last one. Uses AX, BX, SI.
next_note:
        mov si, [cs:note_at]
        cmp si, [cs:notes_end]
        jb .play
        mov word [cs:note_at], 0
        jmp speaker_off
.play:  mov bx, [cs:si]         ; the divisor
        mov al, [cs:si + 2]
        mov [cs:ticks_left], al
        mov al, [cs:si + 3]
        xor ah, ah
        mov [cs:block + BLK_LEVEL1], ax
        add si, 4
        mov [cs:note_at], si
        test bx, bx
        jz .rest
        mov al, 0B6h            ; channel 2, low byte then high byte, mode 3, binary
        out PIT_MODE, al
        mov al, bl
        out PIT_CH2, al
        mov al, bh
        out PIT_CH2, al
        in al, SPEAKER_GATE
        or al, 3                ; gate on, speaker on
        out SPEAKER_GATE, al
        ret
.rest:  in al, SPEAKER_GATE
        and al, 0FCh
        out SPEAKER_GATE, al
        ret

; The speaker off and channel 1's level at 0. Uses AX.
speaker_off:
        in al, SPEAKER_GATE
        and al, 0FCh
        out SPEAKER_GATE, al
        mov word [cs:block + BLK_LEVEL1], 0
        ret

%include "load_song.inc"

; The driver's state.
card_state      db ERR_CARD     ; 0 once the card is the speaker
loaded          db 0
hooked          db 0
ticks_left      db 0
note_at         dw 0            ; the next note, 0 once the tune has ended
notes_end       dw 0
old_tick        dd 0

        align 2
block:  times BLK_SIZE db 0

song_data:
        times SONG_MAX db 0
