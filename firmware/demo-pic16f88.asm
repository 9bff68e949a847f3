; Demo for the pic16f88 (and, with gpasm -p, the pic16f87) on its
; internal oscillator at 8 MHz (the routine sets OSCCON), RA5 as MCLR
; off, 19200 baud unless -D DEMO_BAUD says otherwise.
        list    p=16f88
        radix   dec
        #include "demo_chip.inc"
        __config _CONFIG1, _INTRC_IO & _WDT_OFF & _PWRTE_ON & _MCLR_OFF & _BODEN_ON & _LVP_OFF & _CPD_OFF & _WRT_PROTECT_OFF & _DEBUG_OFF & _CCP1_RB0 & _CP_OFF
        __config _CONFIG2, _FCMEN_OFF & _IESO_OFF

MON_FOSC        equ     D'8000000'
        ifndef MON_BAUD
MON_BAUD        equ     D'19200'
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
