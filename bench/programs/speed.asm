; The program whose speed the benchmark compares with the monitor routine
; and without it: a 24-bit counter at 0x020..0x022 raised as fast as it
; goes. -D SPEED_CHIP_876A for the pic16f876a at 20 MHz (else a pic16f628a
; at 4 MHz), -D SPEED_BAUD=D'9600' for the routine's rate, -D NO_MONITOR
; for the program alone.
        radix   dec
        ifdef SPEED_CHIP_876A
        list    p=16f876a
        #include <p16f876a.inc>
        __config _HS_OSC & _WDT_OFF & _PWRTE_ON & _BOREN_ON & _LVP_OFF & _CPD_OFF & _WRT_OFF & _CP_OFF
MON_FOSC        equ     20000000
        else
        list    p=16f628a
        #include <p16f628a.inc>
        __config _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF
MON_FOSC        equ     4000000
        endif
        ifdef NO_MONITOR
        org     0
        goto    main
        else
MON_BAUD        equ     SPEED_BAUD
        if SPEED_BAUD == D'38400'
#define MON_BAUD_38400                  ; SPEED_BAUD is given as D'38400'
        endif
        #include "tulvar_monitor.inc"
        endif

main    clrf    0x20
        clrf    0x21
        clrf    0x22
loop    incf    0x20, f
        btfsc   STATUS, Z
        incf    0x21, f
        btfsc   STATUS, Z
        incf    0x22, f
        goto    loop
        end
