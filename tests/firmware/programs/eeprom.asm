; Writes its own EEPROM (0x40..0x7F) and reads every byte back, as a
; program that keeps settings there does, while tulvar streams and writes
; the EEPROM too. RAM:
;   0x020  wrong read-backs, and EEIF found in a state the program did not
;          leave it in (0 is right)
;   0x021  rounds of 64 bytes, low   0x022  high
;   0x023  the address being written 0x024  the value
        #include "program_head.inc"
ERRORS  equ     0x20
ROUNDS  equ     0x21
ADDR    equ     0x23
VALUE   equ     0x24

main
        clrf    ERRORS
        clrf    ROUNDS
        clrf    ROUNDS + 1
        clrf    VALUE
        bcf     PIR1, EEIF
round   movlw   0x40
        movwf   ADDR
byte    incf    VALUE, f
        ; The address and the byte go in with interrupts on: the routine
        ; may come between them and the write.
        movf    ADDR, w
        bsf     STATUS, RP0
        movwf   EEADR
        bcf     STATUS, RP0
        movf    VALUE, w
        bsf     STATUS, RP0
        movwf   EEDATA
        bsf     EECON1, WREN
        bcf     STATUS, RP0
        btfsc   PIR1, EEIF              ; still clear from the last write
        incf    ERRORS, f
        bsf     STATUS, RP0
        bcf     INTCON, GIE             ; the required sequence, interrupts off
        movlw   0x55
        movwf   EECON2
        movlw   0xAA
        movwf   EECON2
        bsf     EECON1, WR
        bsf     INTCON, GIE
wait    btfsc   EECON1, WR              ; the routine may come during the write
        goto    wait
        bcf     EECON1, WREN
        bcf     STATUS, RP0
        btfss   PIR1, EEIF              ; set by the write's end
        incf    ERRORS, f
        bcf     PIR1, EEIF
        ; Read back, the address set with interrupts on.
        movf    ADDR, w
        bsf     STATUS, RP0
        movwf   EEADR
        nop
        bsf     EECON1, RD
        movf    EEDATA, w
        bcf     STATUS, RP0
        xorwf   VALUE, w
        btfss   STATUS, Z
        incf    ERRORS, f
        incf    ADDR, f
        btfss   ADDR, 7
        goto    byte
        incf    ROUNDS, f
        btfsc   STATUS, Z
        incf    ROUNDS + 1, f
        goto    round
        end
