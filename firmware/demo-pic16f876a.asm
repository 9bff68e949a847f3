; Demo for the pic16f876a (and, with gpasm -p, the pic16f873a, 874a and
; 877a) with a 20 MHz crystal, 115200 baud unless -D DEMO_BAUD says
; otherwise.
        list    p=16f876a
        radix   dec
        #include "demo_chip.inc"
        __config _HS_OSC & _WDT_OFF & _PWRTE_ON & _BOREN_ON & _LVP_OFF & _CPD_OFF & _WRT_OFF & _CP_OFF

MON_FOSC        equ     D'20000000'
        ifndef MON_BAUD
MON_BAUD        equ     D'115200'
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
