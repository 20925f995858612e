; SPDX-License-Identifier: GPL-2.0-or-later
; Small routines for the emulated PC's tests, each reached by a far call to its slot: slot k
; is the jump at offset 3 k. DriverBlock is at BLOCK; what a routine finds it leaves in the
; words from RESULT on.
        bits 16
        org 0

BLOCK   equ 0F00h
RESULT  equ 0E00h
BASE    equ BLOCK + 8           ; the Sound Blaster's I/O base, as the settings give it

%macro SLOT 1
        jmp near %1
%endmacro

        SLOT carry_and_ax       ; 0
        SLOT copy_name          ; 1
        SLOT wait_two_ticks     ; 2
        SLOT halt_three_times   ; 3
        SLOT timer_1khz         ; 4
        SLOT timer_back         ; 5
        SLOT endless            ; 6
        SLOT cli_hlt            ; 7
        SLOT bad_opcode         ; 8
        SLOT divide_by_zero     ; 9
        SLOT aam_zero           ; 10
        SLOT coprocessor        ; 11
        SLOT exit_to_dos        ; 12
        SLOT create_file        ; 13
        SLOT runaway_timer      ; 14
        SLOT heavy_timer        ; 15
        SLOT open_name          ; 16
        SLOT open_for_writing   ; 17
        SLOT read_file          ; 18
        SLOT memory_blocks      ; 19
        SLOT vectors            ; 20
        SLOT dos_facts          ; 21
        SLOT dsp_probe          ; 22
        SLOT dsp_direct         ; 23
        SLOT dsp_auto_dma       ; 24
        SLOT dsp_no_ack         ; 25
        SLOT speaker_tone       ; 26
        SLOT hook_and_leave     ; 27
        SLOT level_words        ; 28
        SLOT say_hello          ; 29
        SLOT pit_latch          ; 30
        SLOT stereo_dma         ; 31
        SLOT long_prefixes      ; 32
        SLOT many_prefixes      ; 33
        SLOT pit_control_read   ; 34
        SLOT overlong_timer     ; 35
        SLOT repeat_1000        ; 36
        SLOT repeat_compare     ; 37
        SLOT repeat_endless     ; 38
        SLOT repeat_timed       ; 39
        SLOT write_tsc          ; 40
        SLOT write_tsc_prefixed ; 41

; 0: returns with the carry set and AX = 1234h, SI and DI spoiled.
carry_and_ax:
        mov ax, 1234h
        mov si, 0FFFFh
        mov di, si
        stc
        retf

; 1: the name at DS:DX into RESULT (zero included); AX its length.
copy_name:
        push ds
        push es
        push cs
        pop es
        mov si, dx
        mov di, RESULT
        xor cx, cx
.next:  lodsb
        stosb
        test al, al
        jz .done
        inc cx
        jmp .next
.done:  mov ax, cx
        pop es
        pop ds
        retf

; 2: waits, interrupts on, until the BIOS tick count has moved by two.
wait_two_ticks:
        sti
        push es
        mov ax, 40h
        mov es, ax
        mov bx, [es:6Ch]
.wait:  mov ax, [es:6Ch]
        sub ax, bx
        cmp ax, 2
        jb .wait
        pop es
        retf

; 3: three HLTs, each ended by an interrupt.
halt_three_times:
        sti
        hlt
        hlt
        hlt
        retf

; 4: IRQ0 at 1000.15 Hz (count 1193, mode 2) to a handler of ours that counts in RESULT.
timer_1khz:
        cli
        push es
        xor ax, ax
        mov es, ax
        mov ax, [es:8*4]
        mov [cs:old_timer], ax
        mov ax, [es:8*4+2]
        mov [cs:old_timer+2], ax
        mov word [es:8*4], count_tick
        mov [es:8*4+2], cs
        pop es
        mov word [cs:RESULT], 0
        mov al, 34h
        out 43h, al
        mov ax, 1193
        out 40h, al
        mov al, ah
        out 40h, al
        sti
        retf

count_tick:
        inc word [cs:RESULT]
        push ax
        mov al, 20h
        out 20h, al
        pop ax
        iret

; 5: the timer back to 18.2 Hz and to the BIOS's handler.
timer_back:
        cli
        mov al, 36h
        out 43h, al
        xor al, al
        out 40h, al
        out 40h, al
        push es
        xor ax, ax
        mov es, ax
        mov ax, [cs:old_timer]
        mov [es:8*4], ax
        mov ax, [cs:old_timer+2]
        mov [es:8*4+2], ax
        pop es
        sti
        retf

; 6 to 13: what ends a driver.
endless:
        jmp endless
cli_hlt:
        cli
        hlt
        retf
bad_opcode:
        db 0Fh, 0FFh
        retf
divide_by_zero:
        xor bx, bx
        div bx
        retf
aam_zero:
        mov al, 5
        db 0D4h, 00h
        retf
coprocessor:
        fld1
        retf
exit_to_dos:
        mov ax, 4C00h
        int 21h
        retf
create_file:
        mov ah, 3Ch
        xor cx, cx
        int 21h
        retf

; 14: a timer handler that never returns.
runaway_timer:
        mov bx, runaway
        jmp hook_timer
runaway:
        jmp runaway

; 15: a timer handler at 1000 Hz that takes the whole millisecond.
heavy_timer:
        mov bx, heavy
.hook:  call hook_timer_near
        mov al, 34h
        out 43h, al
        mov ax, 1193
        out 40h, al
        mov al, ah
        out 40h, al
        retf
heavy:  push cx
        mov cx, 12000
.spin:  loop .spin
        push ax
        mov al, 20h
        out 20h, al
        pop ax
        pop cx
        iret

; 35: a timer handler at 1000 Hz that takes one and a half milliseconds.
overlong_timer:
        mov bx, overlong
        jmp heavy_timer.hook
overlong:
        push cx
        mov cx, 30000
.spin:  loop .spin
        push ax
        mov al, 20h
        out 20h, al
        pop ax
        pop cx
        iret

; INT 08h to CS:BX.
hook_timer:
        call hook_timer_near
        retf
hook_timer_near:
        cli
        push es
        xor ax, ax
        mov es, ax
        mov [es:8*4], bx
        mov [es:8*4+2], cs
        pop es
        sti
        ret

; 16: opens the name at DS:DX for reading: the carry and AX as DOS leaves them.
open_name:
        mov ax, 3D00h
        int 21h
        retf

; 17: the same, for writing.
open_for_writing:
        mov ax, 3D01h
        int 21h
        retf

; 18: opens the name at DS:DX, reads up to 16 bytes to RESULT+8, seeks 2 bytes from the end
; and reads one more to RESULT+6; RESULT the count read, RESULT+2 and +4 the position (low,
; high) after the seek.
read_file:
        mov ax, 3D00h
        int 21h
        jc .out
        mov bx, ax
        push ds
        push cs
        pop ds
        mov ah, 3Fh
        mov cx, 16
        mov dx, RESULT + 8
        int 21h
        mov [RESULT], ax
        mov ax, 4202h
        mov cx, 0FFFFh
        mov dx, 0FFFEh
        int 21h
        mov [RESULT + 2], ax
        mov [RESULT + 4], dx
        mov ah, 3Fh
        mov cx, 1
        mov dx, RESULT + 6
        int 21h
        pop ds
        mov ah, 3Eh
        int 21h
        xor ax, ax
.out:   retf

; 19: memory blocks: RESULT the first block of 100h paragraphs, +2 the largest block left
; (asked for FFFFh), +4 the code of that refusal, +6 the block after the first, +8 the code of
; growing the first into the second, +10 the code of freeing the first, +12 the code of
; freeing it again, +14 a block of 180h paragraphs (which fits where the first was, once the
; first is free).
memory_blocks:
        push es
        mov ah, 48h
        mov bx, 100h
        int 21h
        mov [cs:RESULT], ax
        mov ah, 48h
        mov bx, 0FFFFh
        int 21h
        mov [cs:RESULT + 2], bx
        mov [cs:RESULT + 4], ax
        mov ah, 48h
        mov bx, 10h
        int 21h
        mov [cs:RESULT + 6], ax
        mov es, [cs:RESULT]
        mov ah, 4Ah
        mov bx, 200h
        int 21h
        mov [cs:RESULT + 8], ax
        mov ah, 49h
        int 21h
        jc .freed
        xor ax, ax
.freed: mov [cs:RESULT + 10], ax
        mov ah, 49h
        int 21h
        mov [cs:RESULT + 12], ax
        mov ah, 48h
        mov bx, 0FFh
        int 21h
        mov [cs:RESULT + 14], ax
        pop es
        retf

; 20: RESULT:RESULT+2 the timer's vector (offset, segment) by 35h; vector 60h set to CS:1234h
; by 25h.
vectors:
        push es
        push ds
        mov ax, 3508h
        int 21h
        mov [cs:RESULT], bx
        mov [cs:RESULT + 2], es
        push cs
        pop ds
        mov dx, 1234h
        mov ax, 2560h
        int 21h
        pop ds
        pop es
        retf

; 21: the version (AX), the date (CX, DX) and the time (CX, DX) into RESULT.. +10.
dos_facts:
        mov ah, 30h
        int 21h
        mov [cs:RESULT], ax
        mov ah, 2Ah
        int 21h
        mov [cs:RESULT + 2], cx
        mov [cs:RESULT + 4], dx
        mov [cs:RESULT + 6], ax
        mov ah, 2Ch
        int 21h
        mov [cs:RESULT + 8], cx
        mov [cs:RESULT + 10], dx
        retf

; Writes AL to the DSP's command port once it is ready.
dsp_write:
        push dx
        push ax
        mov dx, [cs:BASE]
        add dx, 0Ch
.busy:  in al, dx
        test al, 80h
        jnz .busy
        pop ax
        out dx, al
        pop dx
        ret

; Reads a byte from the DSP into AL, waiting for it.
dsp_read:
        push dx
        mov dx, [cs:BASE]
        add dx, 0Eh
.wait:  in al, dx
        test al, 80h
        jz .wait
        sub dx, 4
        in al, dx
        pop dx
        ret

; 22: resets the DSP: RESULT its answer, +2 and +3 its version.
dsp_probe:
        mov dx, [cs:BASE]
        add dx, 6
        mov al, 1
        out dx, al
        xor al, al
        out dx, al
        call dsp_read
        mov [cs:RESULT], al
        mov al, 0E1h
        call dsp_write
        call dsp_read
        mov [cs:RESULT + 2], al
        call dsp_read
        mov [cs:RESULT + 3], al
        retf

; 23: the speaker on, and the DAC at C0h.
dsp_direct:
        mov al, 0D1h
        call dsp_write
        mov al, 10h
        call dsp_write
        mov al, 0C0h
        call dsp_write
        retf

; Sets DMA channel 1 to read BUFFER (256 bytes) in auto-init mode.
dma_buffer:
        mov al, 5
        out 0Ah, al             ; channel 1 masked
        xor al, al
        out 0Ch, al
        mov al, 59h             ; single, auto-init, read from memory, channel 1
        out 0Bh, al
        mov ax, cs
        mov dx, ax
        shl ax, 4
        shr dx, 12
        add ax, buffer
        adc dx, 0
        out 02h, al
        mov al, ah
        out 02h, al
        mov al, dl
        out 83h, al
        mov al, 0FFh
        out 03h, al
        xor al, al
        out 03h, al
        mov al, 1
        out 0Ah, al             ; unmasked
        ret

; The DSP's IRQ (5) to CS:BX, unmasked.
hook_irq5:
        cli
        push es
        xor ax, ax
        mov es, ax
        mov [es:0Dh*4], bx
        mov [es:0Dh*4+2], cs
        pop es
        in al, 21h
        and al, ~20h
        out 21h, al
        sti
        ret

; 24: auto-init DMA at 10 kHz in blocks of 128 bytes; the IRQ handler counts them in RESULT.
dsp_auto_dma:
        mov word [cs:RESULT], 0
        mov bx, block_done
        call hook_irq5
dsp_start_dma:
        call dma_buffer
        mov al, 0D1h
        call dsp_write
        mov al, 40h
        call dsp_write
        mov al, 156             ; 256 - 100 us
        call dsp_write
        mov al, 48h
        call dsp_write
        mov al, 127
        call dsp_write
        xor al, al
        call dsp_write
        mov al, 1Ch
        call dsp_write
        retf

block_done:
        inc word [cs:RESULT]
        push ax
        push dx
        mov dx, [cs:BASE]
        add dx, 0Eh
        in al, dx               ; the acknowledgement
        mov al, 20h
        out 20h, al
        pop dx
        pop ax
        iret

; 25: the same with a handler that does not acknowledge the DSP.
dsp_no_ack:
        mov word [cs:RESULT], 0
        mov bx, block_unacknowledged
        call hook_irq5
        jmp dsp_start_dma

block_unacknowledged:
        inc word [cs:RESULT]
        push ax
        mov al, 20h
        out 20h, al
        pop ax
        iret

; 26: a 1000 Hz square wave on the speaker.
speaker_tone:
        mov al, 0B6h
        out 43h, al
        mov ax, 1193
        out 42h, al
        mov al, ah
        out 42h, al
        in al, 61h
        or al, 3
        out 61h, al
        retf

; 27: hooks the timer with a handler that only acknowledges, and leaves it so.
hook_and_leave:
        mov bx, count_tick
        jmp hook_timer

; 28: writes the level words: 37 to channel 1 as a word, 5 to channel 2's low byte.
level_words:
        mov word [cs:BLOCK + 12], 37
        mov byte [cs:BLOCK + 14], 5
        mov ax, [cs:BLOCK + 12]
        mov [cs:RESULT], ax
        retf

; 29: writes to the screen three ways.
say_hello:
        push ds
        push cs
        pop ds
        mov ah, 9
        mov dx, hello
        int 21h
        mov ah, 2
        mov dl, '!'
        int 21h
        mov ah, 40h
        mov bx, 1
        mov cx, 2
        mov dx, crlf
        int 21h
        pop ds
        retf

; 30: channel 2 in mode 2 with count 1000: RESULT the count latched at once, +2 the count
; latched after 100 loops, +4 the status by read-back.
pit_latch:
        mov al, 0B4h
        out 43h, al
        mov ax, 1000
        out 42h, al
        mov al, ah
        out 42h, al
        in al, 61h
        or al, 1
        out 61h, al
        mov al, 80h
        out 43h, al
        in al, 42h
        mov ah, al
        in al, 42h
        xchg al, ah
        mov [cs:RESULT], ax
        mov cx, 100
.spin:  loop .spin
        mov al, 80h
        out 43h, al
        in al, 42h
        mov ah, al
        in al, 42h
        xchg al, ah
        mov [cs:RESULT + 2], ax
        mov al, 0E8h            ; read-back: status of channel 2
        out 43h, al
        in al, 42h
        mov [cs:RESULT + 4], al
        retf

; 31: stereo on the Pro's mixer, the output filter off, then auto-init DMA as in 24.
stereo_dma:
        mov dx, [cs:BASE]
        add dx, 4
        mov al, 0Eh
        out dx, al
        inc dx
        mov al, 22h
        out dx, al
        jmp dsp_auto_dma

; 32: an instruction of 15 prefixes and more, which no processor takes.
long_prefixes:
        times 40 db 0F0h
        nop
        retf

; 33: 14 prefixes and their opcode, 15 bytes, which are still an instruction: AX = 1234h
; from CS:RESULT, the last segment named.
many_prefixes:
        mov word [cs:RESULT], 1234h
        mov si, RESULT
        times 13 db 3Eh
        cs lodsw
        retf

; 34: channel 2 as in 30, then the control port read: RESULT what it gives, +2 the count
; latched after it.
pit_control_read:
        mov al, 0B4h
        out 43h, al
        mov ax, 1000
        out 42h, al
        mov al, ah
        out 42h, al
        in al, 43h
        mov [cs:RESULT], al
        in al, 43h
        mov [cs:RESULT + 1], al
        mov al, 80h
        out 43h, al
        in al, 42h
        mov ah, al
        in al, 42h
        xchg al, ah
        mov [cs:RESULT + 2], ax
        retf

; 36: REP LODSB 1000 times: AX = CX after it (0).
repeat_1000:
        push ds
        push cs
        pop ds
        xor si, si
        mov cx, 1000
        rep lodsb
        mov ax, cx
        pop ds
        retf

; 37: IRQ0 at 1 kHz counted as in 4, then REPE CMPSB with 32-bit addresses over 40000 bytes
; at 3000:0 and 4000:0, of which the 30000th differs (1.5 ms): RESULT + 2 the low word of ESI
; after it (30000), +4 that of ECX (10000).
repeat_compare:
        push cs
        call timer_1khz
        push ds
        push es
        mov ax, 3000h
        mov ds, ax
        mov ax, 4000h
        mov es, ax
        mov byte [29999], 1
        xor esi, esi
        xor edi, edi
        mov ecx, 40000
        cld
        a32 repe cmpsb
        mov byte [29999], 0
        pop es
        pop ds
        mov [cs:RESULT + 2], si
        mov [cs:RESULT + 4], cx
        jmp timer_back

; 38: REP LODSB of 65535 bytes, again and again: each time 3.3 ms.
repeat_endless:
        mov cx, 0FFFFh
        rep lodsb
        jmp repeat_endless

; 39: IRQ0 at 1 kHz counted as in 4, then REP LODSB 60000 times (3 ms): RESULT the ticks
; counted meanwhile (3), +2 CX after it (0).
repeat_timed:
        push cs
        call timer_1khz
        mov cx, 60000
        rep lodsb
        cli
        mov [cs:RESULT + 2], cx
        jmp timer_back

; 40: WRMSR to the time stamp counter, which no processor of a DOS driver's day has.
write_tsc:
        mov ecx, 10h
        xor eax, eax
        xor edx, edx
        wrmsr
        retf

; 41: the same behind a prefix.
write_tsc_prefixed:
        mov ecx, 10h
        mov eax, 12345678h
        mov edx, eax
        db 0F2h
        wrmsr
        retf

hello   db 'Hello$'
crlf    db 13, 10
old_timer dd 0
        align 16
buffer:
%assign i 0
%rep 256
        db (i & 1) ? 0E0h : 20h
%assign i i + 1
%endrep

