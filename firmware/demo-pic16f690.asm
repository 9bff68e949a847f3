; Demo for the pic16f690 (and, with gpasm -p, the pic16f687 and 689, whose
; routine takes Timer1 as they have no Timer2) on the internal oscillator
; at 8 MHz (the routine sets OSCCON and makes RB5/RX digital), with the
; enhanced baud rate generator, 38400 baud unless -D DEMO_BAUD says
; otherwise.
        list    p=16f690
        radix   dec
        #include "demo_chip.inc"
        __config _INTRC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _CP_OFF & _CPD_OFF & _BOR_OFF & _IESO_OFF & _FCMEN_OFF

MON_FOSC        equ     8000000
        ifndef MON_BAUD
MON_BAUD        equ     38400
        endif
        ifndef DEMO_BAUD
#define MON_BAUD_38400                  ; the 38400 above is meant
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
