; A Timer0 interrupt handler counts while the main program counts. The
; handler clears the interrupt flags the way many do, all of PIR1 at once
; as well as T0IF, though its own flag is in INTCON. RAM:
;   0x020  the main program's check-point (0 or 1)
;   0x021  interrupts, low           0x022  high
;   0x023  main loop rounds, low     0x024  high
;   0x025  place in the main loop: cleared, then raised by 12
;          instructions in a row that each add 1, so a step shows as +1
;   0x026  1: the handler leaves T0IF set, as a handler with that bug does
        #include "program_head.inc"
TICKS   equ     0x21
COUNT   equ     0x23
PLACE   equ     0x25
FORGET  equ     0x26

main
        clrf    TICKS
        clrf    TICKS + 1
        clrf    COUNT
        clrf    COUNT + 1
        clrf    FORGET
        bsf     STATUS, RP0
        movlw   0xD7                    ; Timer0 on the instruction clock, 1:256
        movwf   OPTION_REG
        bcf     STATUS, RP0
        bsf     INTCON, T0IE
loop    CHECKPOINT 0
        clrf    PLACE
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        incf    PLACE, f
        CHECKPOINT 1
        incf    COUNT, f
        btfsc   STATUS, Z
        incf    COUNT + 1, f
        goto    loop

        MON_USER_ISR
        btfss   FORGET, 0
        bcf     INTCON, T0IF
        incf    TICKS, f
        btfsc   STATUS, Z
        incf    TICKS + 1, f
        clrf    PIR1
        MON_RETFIE
        end
