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
; Also from the command line: -D DEMO_GAP_MS=D'5' for a shorter listening
; gap (more frames a second, where the host answers fast enough), and
; -D DEMO_PACE_MS=D'200' for a demo that moves on every 200 ms.
        ifdef DEMO_GAP_MS
MON_GAP_MS      equ     DEMO_GAP_MS
        endif
        #include "tulvar_monitor.inc"
        #include "demo_body.inc"
        end
