; SPDX-License-Identifier: GPL-2.0-or-later
; PLAYDRV.COM: plays a driver file on a PC as the loader would, and writes down what the driver
; showed in its level words.
;
; It loads VORN2_2.dat as the loader does: a block of 40000 bytes at a paragraph of its own, the
; seven entry offsets in seven reads of two bytes, the image in one read of up to 40000 bytes to
; the block's first byte, the image descrambled in place with the pair from the settings file.
; It writes the settings into DriverBlock, far-calls entry 1, entry 2 with DS:DX at
; "VORN2_1.dat", entry 3; reads the four level words at every BIOS tick (0040:006Ch) for as many
; ticks as the settings ask; then calls entries 4 and 5.
;
; PLAYDRV.SET, eight little-endian words:
;    0 card   2 speed   4 third   6 IRQ   8 I/O base   10 scramble rotation   12 scramble mask
;   14 BIOS ticks to play
; PLAYDRV.OUT, little-endian words:
;    0 outcome: 0 played; 1 the song load failed; 2 the driver file could not be read;
;      3 the settings could not be read; 4 no memory for the block
;    2 entry 2's AX when it failed
;    4 the PIC's mask (port 21h) before entry 1, 6 after entry 5
;    8 bit i set when the vector of INT 08h + i (IRQ i) differs after entry 5 from before entry 1
;   10 the number of records, then the records, five words each: the BIOS ticks since entry 3
;      returned, and the level words of channels 1 to 4 at that tick

        bits 16
        cpu 8086
        org 100h

IMAGE_BYTES     equ 40000
MAX_RECORDS     equ 1000

start:  mov sp, stack_top
        mov di, outcome
        mov cx, 6
        xor ax, ax
        cld
        rep stosw
        ; A .COM holds all memory: keep 64 KB, and take the driver's block from what is freed.
        mov ah, 4Ah
        mov bx, 1000h
        int 21h
        mov ah, 48h
        mov bx, (IMAGE_BYTES + 15) / 16
        int 21h
        mov byte [outcome], 4
        jc finish
        mov [image_seg], ax
        ; The block cleared, as the loader takes it.
        mov es, ax
        xor di, di
        mov cx, IMAGE_BYTES / 2
        xor ax, ax
        cld
        rep stosw

        ; The settings.
        mov byte [outcome], 3
        mov dx, settings_name
        mov di, settings
        mov cx, 16
        call read_file
        cmp ax, 16
        jne finish

        call load_driver
        mov byte [outcome], 2
        jc finish
        mov byte [outcome], 0

        ; The settings into DriverBlock, words 0 to 4.
        mov es, [image_seg]
        mov di, [entries + 12]
        mov si, settings
        mov cx, 5
        rep movsw

        call note_vectors
        in al, 21h
        mov [mask_before], al

        call far [entry1]
        mov dx, song_name
        call far [entry2]
        jnc .loaded
        mov [load_error], ax
        mov byte [outcome], 1
        jmp .done
.loaded:
        call far [entry3]
        call record_levels
        call far [entry4]
        call far [entry5]
.done:  in al, 21h
        mov [mask_after], al
        call compare_vectors
        mov [vectors_changed], ax

finish: ; PLAYDRV.OUT, whatever happened.
        push cs
        pop ds
        mov ah, 3Ch
        xor cx, cx
        mov dx, out_name
        int 21h
        jc .exit
        mov bx, ax
        mov ax, [record_count]
        mov cx, 10
        mul cx
        add ax, 12
        mov cx, ax
        mov ah, 40h
        mov dx, outcome
        int 21h
        mov ah, 3Eh
        int 21h
.exit:  mov ax, 4C00h
        int 21h

; Reads at most CX bytes of the file named at DS:DX to DS:DI. Out: AX = bytes read (0 when the
; file cannot be opened or read).
read_file:
        push cx
        mov ax, 3D00h
        int 21h
        pop cx
        jc .none
        mov bx, ax
        mov ah, 3Fh
        mov dx, di
        int 21h
        jnc .close
        xor ax, ax
.close: push ax
        mov ah, 3Eh
        int 21h
        pop ax
        ret
.none:  xor ax, ax
        ret

; Loads VORN2_2.dat into the block and descrambles it. Carry set when it cannot be read whole.
load_driver:
        mov ax, 3D00h
        mov dx, driver_name
        int 21h
        jc .ret
        mov bx, ax
        ; Seven reads of two bytes: the entry offsets.
        mov si, entries
        mov cx, 7
.head:  push cx
        mov ah, 3Fh
        mov cx, 2
        mov dx, si
        int 21h
        pop cx
        jc .fail
        cmp ax, 2
        jne .fail
        add si, 2
        loop .head
        ; Each entry's far address: the block's segment and the offset as read.
        mov si, entries
        mov di, entry0
        mov cx, 7
        mov dx, [image_seg]
.far:   lodsw
        mov [di], ax
        mov [di + 2], dx
        add di, 4
        loop .far
        ; The image.
        push ds
        mov ds, [cs:image_seg]
        mov ah, 3Fh
        mov cx, IMAGE_BYTES
        xor dx, dx
        int 21h
        pop ds
        jc .fail
        mov [image_len], ax
        mov ah, 3Eh
        int 21h
        call descramble
        clc
.ret:   ret
.fail:  mov ah, 3Eh
        int 21h
        stc
        ret

; Word k of W = n div 2: rotated left by the rotation, XORed with W - k and with the mask.
descramble:
        mov es, [image_seg]
        mov dx, [image_len]
        shr dx, 1               ; W, and W - k as k runs
        jz .done
        xor di, di
        mov cl, [settings + 10]
        mov bx, [settings + 12]
.word:  mov ax, [es:di]
        rol ax, cl
        xor ax, dx
        xor ax, bx
        mov [es:di], ax
        add di, 2
        dec dx
        jnz .word
.done:  ret

; The level words at every BIOS tick, for the ticks the settings ask.
record_levels:
        push ds
        push ds
        pop es
        mov di, records
        mov ax, 40h
        mov ds, ax
        mov si, [6Ch]           ; the tick count's low word
        mov bp, si              ; the tick of the last record
        mov ax, [cs:image_seg]
        mov bx, [cs:entries + 12]
.wait:  mov dx, [ds:6Ch]
        cmp dx, bp
        je .wait
        mov bp, dx
        sub dx, si              ; ticks since the start
        cmp word [cs:record_count], MAX_RECORDS
        jae .next
        push ds
        mov ds, ax
        mov [es:di], dx
        mov cx, [bx + 12]       ; each level word read once, whole
        mov [es:di + 2], cx
        mov cx, [bx + 14]
        mov [es:di + 4], cx
        mov cx, [bx + 16]
        mov [es:di + 6], cx
        mov cx, [bx + 18]
        mov [es:di + 8], cx
        pop ds
        add di, 10
        inc word [cs:record_count]
.next:  cmp dx, [cs:settings + 14]
        jb .wait
        pop ds
        ret

; The vectors of INT 08h to 0Fh (IRQ 0 to 7) as they stand.
note_vectors:
        push ds
        xor ax, ax
        mov ds, ax
        mov si, 8 * 4
        push cs
        pop es
        mov di, vectors
        mov cx, 16
        rep movsw
        pop ds
        ret

; AX: bit i set when the vector of IRQ i differs from the one noted.
compare_vectors:
        push ds
        xor ax, ax
        mov ds, ax
        mov si, 8 * 4
        mov di, vectors
        xor dx, dx
        mov bx, 1
        mov cx, 8
.each:  mov ax, [si]
        cmp ax, [cs:di]
        jne .changed
        mov ax, [si + 2]
        cmp ax, [cs:di + 2]
        je .same
.changed:
        or dx, bx
.same:  shl bx, 1
        add si, 4
        add di, 4
        loop .each
        mov ax, dx
        pop ds
        ret

driver_name     db "VORN2_2.dat", 0
song_name       db "VORN2_1.dat", 0
settings_name   db "PLAYDRV.SET", 0
out_name        db "PLAYDRV.OUT", 0

        align 2
image_seg       dw 0
image_len       dw 0
entries         times 7 dw 0
entry0          dd 0
entry1          dd 0
entry2          dd 0
entry3          dd 0
entry4          dd 0
entry5          dd 0
entry6          dd 0
settings        times 8 dw 0
vectors         times 16 dw 0

        section .bss
; PLAYDRV.OUT's words, in the order written (cleared at the start: DOS clears nothing).
outcome         resw 1
load_error      resw 1
mask_before     resw 1
mask_after      resw 1
vectors_changed resw 1
record_count    resw 1
records         resw MAX_RECORDS * 5
                resb 512
stack_top:
