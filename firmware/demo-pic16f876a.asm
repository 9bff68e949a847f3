; Demo for the pic16f876a (and, with their headers, the pic16f876,
; pic16f877a and pic16f877) with a 20 MHz crystal. The baud rate may be
; set from the command line: gpasm -D DEMO_BAUD=D\'57600\' demo-pic16f876a.asm
        list    p=16f876a
        #include <p16f876a.inc>
        __config _HS_OSC & _WDT_OFF & _PWRTE_ON & _BOREN_ON & _LVP_OFF & _CPD_OFF & _WRT_OFF & _CP_OFF

MON_FOSC        equ     D'20000000'
        ifdef DEMO_BAUD
MON_BAUD        equ     DEMO_BAUD
        else
MON_BAUD        equ     D'115200'
        endif
; Also from the command line: -D DEMO_GAP_MS=D'5' for a shorter listening
; gap (more frames a second, where the host answers fast enough), and
; -D DEMO_PACE_MS=D'200' for a demo that moves on every 200 ms.
        ifdef DEMO_GAP_MS
MON_GAP_MS      equ     DEMO_GAP_MS
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
