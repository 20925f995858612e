; SPDX-License-Identifier: GPL-2.0-or-later
; A Sound Blaster Pro driver that plays stereo by auto-initialised DMA.
;
; The 8237's channel 1 plays a buffer of two halves round and round, and the DSP raises its IRQ
; at the end of each half: the handler acknowledges it (a read of base+0Eh), fills the half that
; has just been played, and shows the levels of the half now playing. The DSP's time constant
; gives the rate; above what the DSP's normal mode plays, it runs in high-speed mode (90h),
; which only a reset ends.
;
; The settings: the card 6 plays stereo (the mixer's stereo switch on, channels interleaved left
; then right), 3 plays the same mixed to mono; the speed (microseconds a sample frame); the IRQ
; (3 to 7) and the I/O base of the DSP. The DMA channel is 1.
;
; The song ("STE1"), little-endian:
;   0  4  "STE1"
;   4  2  number of notes, 1 to 100
;   6     the notes, 8 bytes each:
;           0  2  the left square wave's frequency in Hz (0 for silence; below a quarter of the
;                 rate)
;           2  2  the right one's
;           4  2  length in hundredths of a second, 1 to 300
;           6  1  the left volume, 0..64, shown in channel 1
;           7  1  the right volume, 0..64, shown in channel 2
; After the last note both sides are silent and the levels read 0.

        bits 16
        cpu 8086
%include "driver.inc"
        DRIVER_HEAD init, load_song, start, stop, shut_down, block

MAX_NOTES       equ 100
SONG_MAX        equ 6 + MAX_NOTES * 8
BUF_BYTES       equ 1024        ; the DMA buffer: two halves
HALF_BYTES      equ BUF_BYTES / 2
NORMAL_MIN_US   equ 44          ; the shortest byte time of the DSP's normal mode (22.7 kHz)

DMA_MASK        equ 0Ah
DMA_MODE        equ 0Bh
DMA_FLIPFLOP    equ 0Ch
DMA1_ADDRESS    equ 02h
DMA1_COUNT      equ 03h
DMA1_PAGE       equ 83h

; Entry 1: the settings. The DSP is reset here; whether it answered is told at entry 2.
init:   push ds
        push cs
        pop ds
        mov ax, [block + BLK_PORT]
        mov [sb_base], ax
        mov byte [card_state], ERR_CARD
        mov byte [channels], 1
        mov ax, [block + BLK_CARD]
        cmp ax, CARD_SB
        je .irq
        cmp ax, CARD_SBPRO
        jne .done
        mov byte [channels], 2
.irq:   mov byte [card_state], ERR_IRQ
        mov ax, [block + BLK_IRQ]
        cmp ax, 3
        jb .done
        cmp ax, 7
        ja .done
        mov [irq], al
        ; The time constant: 256 - microseconds per byte (the speed shared by the channels).
        mov ax, [block + BLK_SPEED]
        test ax, ax
        jnz .speed
        mov ax, 60
.speed: cmp ax, 200
        jbe .in_range
        mov ax, 200
.in_range:
        div byte [channels]
        xor ah, ah
        mov [byte_us], ax
        mov byte [start_command], 1Ch   ; auto-initialised 8-bit output
        cmp ax, NORMAL_MIN_US
        jae .rate
        mov byte [start_command], 90h   ; the same in high-speed mode
.rate:  mul byte [channels]     ; the frame rate: 1000000 / (microseconds a frame)
        mov cx, ax
        mov dx, 1000000 >> 16
        mov ax, 1000000 & 0FFFFh
        div cx
        mov [frame_rate], ax
        mov byte [card_state], ERR_NO_CARD
        call dsp_reset
        jc .done
        mov byte [card_state], 0
.done:  pop ds
        retf

; Entry 2 is load_song (load_song.inc), which reads the song file and hands it to this.
; From the song in song_data (AX bytes) to the note table, 8 bytes a note: left step, right
; step, frames, left and right amplitude. Carry set and AX = the code when the song is not one
; of ours. DS = CS.
prepare_notes:
        mov cx, ax
        mov ax, ERR_NOT_OUR_SONG
        cmp cx, 6
        jb .bad
        cmp word [song_data], 'ST'
        jne .bad
        cmp word [song_data + 2], 'E1'
        jne .bad
        mov bx, [song_data + 4]
        test bx, bx
        jz .bad
        cmp bx, MAX_NOTES
        ja .bad
        mov [note_count], bx
        shl bx, 1
        shl bx, 1
        shl bx, 1
        add bx, 6
        cmp bx, cx
        ja .bad
        mov si, song_data + 6
        mov di, notes
        mov cx, [note_count]
.note:  push cx
        mov ax, [si]
        call frequency_to_step
        jc .bad_note
        mov [di], ax
        mov ax, [si + 2]
        call frequency_to_step
        jc .bad_note
        mov [di + 2], ax
        mov ax, [si + 4]        ; hundredths of a second to frames
        test ax, ax
        jz .bad_note
        cmp ax, 300
        ja .bad_note
        mul word [frame_rate]
        mov cx, 100
        div cx
        test ax, ax
        jnz .length
        inc ax
.length:
        mov [di + 4], ax
        mov al, [si + 6]
        call volume_to_amplitude
        jc .bad_note
        mov [di + 6], al
        mov al, [si + 7]
        call volume_to_amplitude
        jc .bad_note
        mov [di + 7], al
        pop cx
        add si, 8
        add di, 8
        loop .note
        mov [notes_end], di
        clc
        ret
.bad_note:
        pop cx
        mov ax, ERR_NOT_OUR_SONG
.bad:   stc
        ret

; AX = Hz to AX = the phase step per frame, frequency x 65536 / rate; carry set when it is
; not below a quarter of the rate. Uses DX, BX.
frequency_to_step:
        mov bx, [frame_rate]
        shr bx, 1
        shr bx, 1
        cmp ax, bx
        jae .bad
        mov dx, ax
        xor ax, ax
        div word [frame_rate]
        clc
        ret
.bad:   stc
        ret

; AL = a volume 0..64 to AL = the square wave's amplitude, twice the volume, at most 127;
; carry set above 64.
volume_to_amplitude:
        cmp al, 64
        ja .bad
        shl al, 1
        cmp al, 127
        jbe .ok
        mov al, 127
.ok:    clc
        ret
.bad:   stc
        ret

; Entry 3: the buffer filled, the DMA channel and the IRQ set up, the DSP started.
start:  cmp byte [cs:loaded], 1
        jne .ret
        cmp byte [cs:playing], 0
        je .go
.ret:   retf
.go:    push ds
        push es
        push cs
        pop ds
        push cs
        pop es
        call dsp_reset          ; a DSP left as it was found by anyone before
        mov al, 0D1h            ; speaker on
        call dsp_write
        cmp byte [channels], 2
        jne .buffer
        mov dx, [sb_base]       ; the mixer's output register: stereo on
        add dx, 4
        mov al, 0Eh
        out dx, al
        inc dx
        in al, dx
        mov [mixer_output], al
        or al, 2
        out dx, al
.buffer:
        call place_buffer
        mov word [note_at], notes
        mov word [frames_left], 0
        call next_note
        mov di, [buffer]        ; both halves, their levels noted
        mov bx, half_levels
        call fill_half
        mov di, [buffer]
        add di, HALF_BYTES
        mov bx, half_levels + 4
        call fill_half
        mov byte [half], 0
        mov ax, [half_levels]
        mov [block + BLK_LEVEL1], ax
        mov ax, [half_levels + 2]
        mov [block + BLK_LEVEL2], ax

        ; The DSP's interrupt to our handler, and let through at the PIC.
        mov al, [irq]
        add al, 8
        mov ah, 35h
        int 21h
        mov [old_irq], bx
        mov [old_irq + 2], es
        mov dx, sb_interrupt
        mov al, [irq]
        add al, 8
        mov ah, 25h
        int 21h
        cli
        mov cl, [irq]
        mov ah, 1
        shl ah, cl
        in al, PIC_MASK
        mov bl, al
        and bl, ah
        mov [old_mask_bit], bl  ; how the PIC had it
        not ah
        and al, ah
        out PIC_MASK, al
        sti

        ; Channel 1: auto-initialised, memory to the card, the whole buffer.
        mov al, 5               ; mask channel 1
        out DMA_MASK, al
        out DMA_FLIPFLOP, al
        mov al, 59h
        out DMA_MODE, al
        mov ax, [buffer_address]
        out DMA1_ADDRESS, al
        mov al, ah
        out DMA1_ADDRESS, al
        mov al, [buffer_page]
        out DMA1_PAGE, al
        mov ax, BUF_BYTES - 1
        out DMA1_COUNT, al
        mov al, ah
        out DMA1_COUNT, al
        mov al, 1               ; unmask channel 1
        out DMA_MASK, al

        ; The DSP: the rate, the length of a half, and go.
        mov al, 40h
        call dsp_write
        mov al, [byte_us]
        neg al                  ; 256 - microseconds a byte
        call dsp_write
        mov al, 48h
        call dsp_write
        mov ax, HALF_BYTES - 1
        call dsp_write
        mov al, ah
        call dsp_write
        mov al, [start_command]
        call dsp_write
        mov byte [playing], 1
        pop es
        pop ds
        retf

; Entry 4: the DSP stopped and everything given back as it was found.
stop:   call release
        retf

; Entry 5: the same, should entry 4 not have been called.
shut_down:
        call release
        retf

release:
        cmp byte [cs:playing], 0
        je .done
        push ds
        push cs
        pop ds
        call dsp_reset          ; ends auto-initialised output, high-speed mode too
        mov al, 5
        out DMA_MASK, al
        cli
        mov cl, [irq]
        mov ah, 1
        shl ah, cl
        not ah
        in al, PIC_MASK
        and al, ah              ; the line's bit as it was before entry 3
        or al, [old_mask_bit]
        out PIC_MASK, al
        sti
        mov al, [irq]
        add al, 8
        mov ah, 25h
        lds dx, [old_irq]
        int 21h
        push cs
        pop ds
        cmp byte [channels], 2
        jne .speaker
        mov dx, [sb_base]
        add dx, 4
        mov al, 0Eh
        out dx, al
        inc dx
        mov al, [mixer_output]
        out dx, al
.speaker:
        mov al, 0D3h
        call dsp_write
        mov word [block + BLK_LEVEL1], 0
        mov word [block + BLK_LEVEL2], 0
        mov byte [playing], 0
        pop ds
.done:  ret

; The buffer somewhere in `buffers` where it does not cross a 64 KB page, as the 8237 needs:
; buffer (its offset), buffer_address and buffer_page (its physical address). DS = CS.
place_buffer:
        mov ax, cs
        mov dx, 16
        mul dx                  ; DX:AX = the segment's physical address
        add ax, buffers
        adc dx, 0
        mov bx, buffers
        mov cx, ax
        add cx, BUF_BYTES - 1
        jnc .placed
        ; It would cross: start at the next page instead.
        neg ax                  ; the bytes to the page's end
        add bx, ax
        xor ax, ax
        inc dx
.placed:
        mov [buffer], bx
        mov [buffer_address], ax
        mov [buffer_page], dl
        ret

; The DSP's interrupt at the end of each half.
sb_interrupt:
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        push ds
        push es
        push cs
        pop ds
        push cs
        pop es
        mov dx, [sb_base]       ; acknowledged at the DSP
        add dx, 0Eh
        in al, dx
        ; The half now playing shows its levels; the one just played is filled again.
        mov si, half_levels + 4 ; half 0 played: half 1 plays
        mov bx, half_levels
        mov di, [buffer]
        cmp byte [half], 0
        je .show
        xchg si, bx
        add di, HALF_BYTES
.show:  mov ax, [si]
        mov [block + BLK_LEVEL1], ax
        mov ax, [si + 2]
        mov [block + BLK_LEVEL2], ax
        call fill_half
        xor byte [half], 1
        mov al, PIC_EOI
        out PIC_CMD, al
        pop es
        pop ds
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        iret

; Fills the half at ES:DI with the notes from where they stand, and notes the levels it begins
; with at DS:BX (two words). DS = ES = CS. Uses AX, CX, DX, SI.
fill_half:
        mov ax, [level_left]
        mov [bx], ax
        mov ax, [level_right]
        mov [bx + 2], ax
        mov cx, HALF_BYTES
        cld
        cmp byte [channels], 2
        jne .mono
        shr cx, 1               ; stereo: two bytes a frame
.stereo:
        call next_frame
        mov al, dl
        add al, 80h
        stosb
        mov al, dh
        add al, 80h
        stosb
        loop .stereo
        ret
.mono:  call next_frame
        mov al, dl              ; the two sides' mean
        cbw
        mov si, ax
        mov al, dh
        cbw
        add ax, si
        sar ax, 1
        add al, 80h
        stosb
        loop .mono
        ret

; One frame of the song: DL = the left sample, DH = the right, signed. Uses AX.
next_frame:
        xor dx, dx
        cmp word [note_at], 0
        je .done
        mov ax, [phase_left]
        add ax, [step_left]
        mov [phase_left], ax
        mov dl, [amp_left]
        test ah, 80h
        jz .right
        neg dl
.right: mov ax, [phase_right]
        add ax, [step_right]
        mov [phase_right], ax
        mov dh, [amp_right]
        test ah, 80h
        jz .count
        neg dh
.count: dec word [frames_left]
        jnz .done
        push dx
        call next_note
        pop dx
.done:  ret

; The note at note_at begins, or the song ends after the last. Uses AX, SI.
next_note:
        mov si, [note_at]
        cmp si, [notes_end]
        jb .play
        mov word [note_at], 0
        mov word [level_left], 0
        mov word [level_right], 0
        ret
.play:  mov ax, [si]
        mov [step_left], ax
        mov ax, [si + 2]
        mov [step_right], ax
        mov ax, [si + 4]
        mov [frames_left], ax
        mov al, [si + 6]
        mov [amp_left], al
        shr al, 1               ; the level is the volume: half the amplitude
        adc al, 0
        xor ah, ah
        mov [level_left], ax
        mov al, [si + 7]
        mov [amp_right], al
        shr al, 1
        adc al, 0
        mov [level_right], ax
        add si, 8
        mov [note_at], si
        ret

%include "load_song.inc"
%include "sb_dsp.inc"

; The driver's state.
card_state      db ERR_CARD     ; 0 once the card has answered
loaded          db 0
playing         db 0
channels        db 1
irq             db 5
start_command   db 1Ch
mixer_output    db 0
old_mask_bit    db 0
half            db 0            ; the half the next interrupt finds played
amp_left        db 0
amp_right       db 0
buffer_page     db 0
        align 2
sb_base         dw 220h
byte_us         dw 0
frame_rate      dw 0
old_irq         dd 0
buffer          dw 0
buffer_address  dw 0
phase_left      dw 0
phase_right     dw 0
step_left       dw 0
step_right      dw 0
frames_left     dw 0
level_left      dw 0
level_right     dw 0
note_at         dw 0            ; the next note, 0 once the song has ended
notes_end       dw 0
note_count      dw 0
half_levels     dw 0, 0, 0, 0   ; the levels each half begins with

        align 2
block:  times BLK_SIZE db 0

notes:  times MAX_NOTES * 8 db 0

song_data:
        times SONG_MAX db 0

; Room for the buffer twice over, so that it can always be placed within one 64 KB page.
        align 16
buffers:
        times 2 * BUF_BYTES db 0
