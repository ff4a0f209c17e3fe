; NODE.COM: a BBS node in miniature, for the tests that run a real DOS program under a DOS
; emulator. It opens C:\PCB\USERNET.XXX as a node does (read-write, deny write), sets or clears
; the node's bit in the active-node bitmap and writes its status letter, then closes the file.
;
;   NODE U n [letter]   node n comes up   (letter: default blank, "Node is up, No Caller")
;   NODE D n [letter]   node n goes down  (letter: default NUL, "Node is not up")
;
; The places follow the file's own header: a word, the node count N and the record size R
; (16-bit, little-endian); two bitmaps of (N + 7) / 8 bytes, the second of active nodes, node n
; at bit (n - 1) mod 8; then one R-byte record per node, the status letter first.
;
; Error levels: 0 done, 1 bad command tail, 2 the file could not be opened, 3 the node is not
; in the file or a read or write failed.
;
; Build: nasm -f bin -o NODE.COM dos_node.asm

        cpu     8086
        org     100h

Tail            equ     81h
HeaderBytes     equ     6

start:
        mov     si, Tail
        call    skip_blanks
        lodsb
        and     al, 0DFh                ; upper case
        mov     byte [letter], ' '
        mov     byte [coming_up], 1
        cmp     al, 'U'
        je      .number
        mov     byte [letter], 0
        mov     byte [coming_up], 0
        cmp     al, 'D'
        jne     bad_tail
.number:
        call    skip_blanks
        xor     bx, bx
.digit:
        mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        ja      .counted
        inc     si
        mov     cl, al
        mov     ax, 10
        mul     bx
        mov     bx, ax
        xor     ch, ch
        add     bx, cx
        cmp     bx, 1000
        jae     bad_tail
        jmp     .digit
.counted:
        test    bx, bx
        jz      bad_tail
        mov     [node], bx
        call    skip_blanks
        mov     al, [si]
        cmp     al, 0Dh                 ; the end of the tail: the default letter stays
        je      open_file
        mov     [letter], al

open_file:
        mov     ax, 3D22h               ; open: read-write, deny write
        mov     dx, file_name
        int     21h
        jc      cannot_open
        mov     [handle], ax

        mov     cx, HeaderBytes
        mov     dx, header
        call    read_bytes
        mov     ax, [node]
        cmp     ax, [header + 2]        ; past the node count
        ja      failed

        ; B = (N + 7) / 8; the node's byte of the active bitmap at 6 + B + (n - 1) / 8
        mov     ax, [header + 2]
        add     ax, 7
        mov     cl, 3
        shr     ax, cl
        mov     [bitmap_bytes], ax
        mov     bx, [node]
        dec     bx
        shr     bx, cl
        add     ax, bx
        add     ax, HeaderBytes
        mov     [bit_offset], ax

        xor     cx, cx
        mov     dx, ax
        call    seek_to
        mov     cx, 1
        mov     dx, byte_read
        call    read_bytes
        mov     cx, [node]
        dec     cx
        and     cl, 7
        mov     al, 1
        shl     al, cl
        cmp     byte [coming_up], 0
        je      .clear
        or      [byte_read], al
        jmp     .write_bit
.clear:
        not     al
        and     [byte_read], al
.write_bit:
        xor     cx, cx
        mov     dx, [bit_offset]
        call    seek_to
        mov     cx, 1
        mov     dx, byte_read
        call    write_bytes

        ; the record at 6 + 2B + (n - 1) * R, 32-bit
        mov     ax, [node]
        dec     ax
        mul     word [header + 4]
        mov     bx, [bitmap_bytes]
        shl     bx, 1
        add     bx, HeaderBytes
        add     ax, bx
        adc     dx, 0
        mov     cx, dx
        mov     dx, ax
        call    seek_to
        mov     cx, 1
        mov     dx, letter
        call    write_bytes

        mov     ah, 3Eh                 ; close: the emulator writes the bytes through now
        mov     bx, [handle]
        int     21h
        jc      failed
        mov     ax, 4C00h
        int     21h

bad_tail:
        mov     ax, 4C01h
        int     21h
cannot_open:
        mov     ax, 4C02h
        int     21h
failed:
        mov     ax, 4C03h
        int     21h

; si past blanks and tabs
skip_blanks:
        mov     al, [si]
        cmp     al, ' '
        je      .next
        cmp     al, 9
        jne     .done
.next:
        inc     si
        jmp     skip_blanks
.done:
        ret

; cx:dx the offset from the start of the file
seek_to:
        mov     ax, 4200h
        mov     bx, [handle]
        int     21h
        jc      failed
        ret

; cx bytes into dx, or from dx; all of them or failed
read_bytes:
        mov     ah, 3Fh
        jmp     transfer
write_bytes:
        mov     ah, 40h
transfer:
        push    cx
        mov     bx, [handle]
        int     21h
        pop     cx
        jc      failed
        cmp     ax, cx
        jne     failed
        ret

file_name       db      'C:\PCB\USERNET.XXX', 0
letter          db      ' '
coming_up       db      1
node            dw      0
handle          dw      0
bitmap_bytes    dw      0
bit_offset      dw      0
byte_read       db      0
header          times HeaderBytes db 0
