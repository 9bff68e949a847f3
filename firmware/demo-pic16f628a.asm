; Demo for the pic16f628a (and, with p=16f628 and its header, the
; pic16f628) on its internal 4 MHz oscillator. The baud rate may be set
; from the command line: gpasm -D DEMO_BAUD=D\'19200\' demo-pic16f628a.asm
        list    p=16f628a
        #include <p16f628a.inc>
        __config _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF

MON_FOSC        equ     D'4000000'
        ifdef DEMO_BAUD
MON_BAUD        equ     DEMO_BAUD
        else
MON_BAUD        equ     D'9600'
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
