; Demo for the pic16f628a (and, with gpasm -p, the pic16f627a and
; pic16f648a) on its internal 4 MHz oscillator, 9600 baud unless
; -D DEMO_BAUD=D'19200' says otherwise.
        list    p=16f628a
        radix   dec
        #include "demo_chip.inc"
        __config _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF

MON_FOSC        equ     D'4000000'
        ifndef MON_BAUD
MON_BAUD        equ     D'9600'
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
