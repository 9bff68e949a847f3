; Demo for the pic16f887 (and, with gpasm -p, the pic16f882, 883, 884 and
; 886) on its internal oscillator at 8 MHz (the routine sets OSCCON), with
; the enhanced baud rate generator, 38400 baud unless -D DEMO_BAUD says
; otherwise.
        list    p=16f887
        radix   dec
        #include "demo_chip.inc"
        __config _CONFIG1, _INTRC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _CP_OFF & _CPD_OFF & _BOR_OFF & _IESO_OFF & _FCMEN_OFF & _LVP_OFF & _DEBUG_OFF
        __config _CONFIG2, _BOR40V & _WRT_OFF

MON_FOSC        equ     D'8000000'
        ifndef MON_BAUD
MON_BAUD        equ     D'38400'
        endif
        ifndef DEMO_BAUD
#define MON_BAUD_38400                  ; the 38400 above is meant
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
