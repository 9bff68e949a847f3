; Drives PORTA with 0x0F and copies W to 0x030 over and over, for the
; tests of the routine's own registers and of windows across 0x0FF/0x100
; and 0x1FF/0x000. RAM:
;   0x030  W, as the program sees it
        #include "program_head.inc"
main
        movlw   0x07                    ; comparators off: PORTA digital
        movwf   CMCON
        movlw   0x0F
        movwf   PORTA
        bsf     STATUS, RP0
        clrf    TRISA
        bcf     STATUS, RP0
        movlw   0xA5
loop    movwf   0x30
        goto    loop
        end
