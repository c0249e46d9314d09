; Untitled
.386
.model flat, stdcall
option casemap:none

.data
    message db "Hello, world!", 0

.code
start:
    mov eax, 0
    ret
end start
