; Passes only check-points 6 and 7, with a Timer0 interrupt handler
; coming between them, and checks that CHECKPOINT leaves W and STATUS
; as they were. RAM:
;   0x020  the check-point
;   0x021  W or STATUS found changed (0 is right)
;   0x022  rounds of the main loop
;   0x023  interrupts
        #include "program_head.inc"
ERRORS  equ     0x21
ROUNDS  equ     0x22
TICKS   equ     0x23

main
        clrf    ERRORS
        clrf    ROUNDS
        clrf    TICKS
        CHECKPOINT 6
        bsf     STATUS, RP0
        movlw   0xD1                    ; Timer0 on the instruction clock, 1:4
        movwf   OPTION_REG
        bcf     STATUS, RP0
        bsf     INTCON, T0IE
loop    movlw   0x5A
        bsf     STATUS, C
        CHECKPOINT 7
        btfss   STATUS, C
        incf    ERRORS, f
        xorlw   0x5A
        btfss   STATUS, Z
        incf    ERRORS, f
        movlw   0xA5
        bcf     STATUS, C
        CHECKPOINT 6
        btfsc   STATUS, C
        incf    ERRORS, f
        xorlw   0xA5
        btfss   STATUS, Z
        incf    ERRORS, f
        incf    ROUNDS, f
        goto    loop

        ; The handler comes between the main program's check-points. (It
        ; passes none itself: CHECKPOINT tells the handler by GIE, which the
        ; chip clears when it takes an interrupt and gpsim 0.31 leaves set.)
        MON_USER_ISR
        bcf     INTCON, T0IF
        incf    TICKS, f
        movlw   0x33
        MON_RETFIE
        end
