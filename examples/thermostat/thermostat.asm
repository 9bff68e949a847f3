; A thermostat on a pic16f628a: it switches a heater on pin RB0 when the
; temperature falls below its setpoint less a hysteresis, and off when it
; rises above the setpoint plus the hysteresis. The setpoint and the
; hysteresis are settings in EEPROM (20 and 2 degrees as programmed), read
; afresh on every round so that a new setpoint takes effect at once.
;
; The temperature comes from the sensor's reading at TEMP; a real board's
; ADC routine would store it there. In the tests tulvar-cli stands in for
; the sensor and writes it.
;
; RAM:
;   0x020  check-point: 1 while the heater is off, 2 while it is on
;   0x040  TEMP      the temperature, in degrees
;   0x041  HEATER    1 while the heater is on
;   0x042  SWITCHES  how often the heater was switched, on or off
;   0x043  BAND_LOW, 0x044 BAND_HIGH: the band the heater keeps it in
;   0x045  HYST      the hysteresis, as read
; EEPROM:
;   0x00   the setpoint, 0x01 the hysteresis
        list    p=16f628a
        radix   dec
        #include <p16f628a.inc>
        __config _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF

MON_FOSC        equ     4000000         ; the internal oscillator
MON_BAUD        equ     9600
        #include "tulvar_monitor.inc"
        errorlevel -302                 ; banks are chosen by hand below

TEMP            equ     0x40
HEATER          equ     0x41
SWITCHES        equ     0x42
BAND_LOW        equ     0x43
BAND_HIGH       equ     0x44
HYST            equ     0x45
SETPOINT_AT     equ     0x00            ; EEPROM addresses
HYSTERESIS_AT   equ     0x01

main
        clrf    HEATER
        clrf    SWITCHES
        bcf     PORTB, 0
        bsf     STATUS, RP0
        bcf     TRISB, 0                ; RB0 drives the heater
        bcf     STATUS, RP0
        ; Until the sensor has read a temperature, it is the setpoint.
        movlw   SETPOINT_AT
        call    read_eeprom
        movwf   TEMP

round
        call    read_band
        ; Colder than the band's low end: on (TEMP - BAND_LOW borrows).
        movf    BAND_LOW, w
        subwf   TEMP, w
        btfss   STATUS, C
        goto    too_cold
        ; Warmer than its high end: off (BAND_HIGH - TEMP borrows).
        movf    TEMP, w
        subwf   BAND_HIGH, w
        btfss   STATUS, C
        goto    too_warm
        goto    show_state

too_cold
        btfsc   HEATER, 0
        goto    show_state
        bsf     PORTB, 0
        bsf     HEATER, 0
        incf    SWITCHES, f
        goto    show_state

too_warm
        btfss   HEATER, 0
        goto    show_state
        bcf     PORTB, 0
        bcf     HEATER, 0
        incf    SWITCHES, f

show_state
        btfsc   HEATER, 0
        goto    heating
        CHECKPOINT 1
        goto    round
heating
        CHECKPOINT 2
        goto    round

; BAND_LOW = setpoint - hysteresis, BAND_HIGH = setpoint + hysteresis.
read_band
        movlw   HYSTERESIS_AT
        call    read_eeprom
        movwf   HYST
        movlw   SETPOINT_AT
        call    read_eeprom
        movwf   BAND_LOW
        movwf   BAND_HIGH
        movf    HYST, w
        subwf   BAND_LOW, f
        addwf   BAND_HIGH, f
        return

; W: an EEPROM address; returns its byte in W, bank 0 selected.
read_eeprom
        bsf     STATUS, RP0
        movwf   EEADR
        bsf     EECON1, RD
        movf    EEDATA, w
        bcf     STATUS, RP0
        return

; The settings as the chip is programmed.
        org     0x2100
        de      20, 2

        end
