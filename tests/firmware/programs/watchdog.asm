; Runs with the watchdog on and never clears it. RAM:
;   0x020  watchdog resets seen   0x021  counts since the last start
PROGRAM_WDT     equ     1
        #include "program_head.inc"
RESETS  equ     0x20
COUNT   equ     0x21

main
        btfss   STATUS, NOT_TO          ; a watchdog reset
        goto    after_watchdog
        clrf    RESETS                  ; power-on
        goto    started
after_watchdog
        incf    RESETS, f
started clrf    COUNT
        bsf     STATUS, RP0
        movlw   0xDB                    ; prescaler to the watchdog, 1:8
        movwf   OPTION_REG
        bcf     STATUS, RP0
loop    incf    COUNT, f
        goto    loop
        end
