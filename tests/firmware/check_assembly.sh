#!/usr/bin/env bash
# check_assembly.sh GPASM FIRMWARE_DIR: the monitor routine assembles for
# every chip it serves, with and without a handler of the program's own;
# and what a user gets wrong stops the assembly with an error that says
# what: a missing clock or baud rate, a rate the chip's clock cannot make,
# a rate that is not one of tulvar's, 38400 not confirmed (it is also what
# 9600 without D'' reads as in hex), code at 0x0000 or 0x0004, an interrupt
# of the program's own enabled without a handler.
set -uo pipefail
gpasm=$1
firmware=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# program chip clock baud [lines after the include...]: clock and baud are
# the lines defining MON_FOSC and MON_BAUD, or "-" for none.
program() {
  local chip=$1 clock=$2 baud=$3
  shift 3
  settings "$chip" "MON_FOSC equ D'$clock'" "MON_BAUD equ $baud" -- "$@"
}

# settings chip [lines before the include...] -- [lines after it...]
settings() {
  local chip=$1
  shift
  cat <<ASM
        list p=$chip
        #include <p$chip.inc>
ASM
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    printf '%s\n' "$1"
    shift
  done
  shift
  cat <<ASM
        #include "tulvar_monitor.inc"
main    CHECKPOINT 5
        goto main
ASM
  printf '%s\n' "$@"
  echo "        end"
}

assembles() { # name: the program on stdin assembles
  cat >"$work/$1.asm"
  if ! "$gpasm" -I "$firmware" -o "$work/$1.hex" "$work/$1.asm" >"$work/$1.out" 2>&1; then
    echo "$1 does not assemble:"
    cat "$work/$1.out"
    status=1
  fi
}

refused() { # name text...: the program on stdin stops with an error naming each text
  local name=$1
  shift
  cat >"$work/$name.asm"
  if "$gpasm" -I "$firmware" -o "$work/$name.hex" "$work/$name.asm" >"$work/$name.out" 2>&1; then
    echo "$name assembled"
    status=1
    return
  fi
  for text in "$@"; do
    if ! grep -q -- "$text" "$work/$name.out"; then
      echo "the error for $name does not say \"$text\":"
      cat "$work/$name.out"
      status=1
    fi
  done
}

for chip in 16f627a 16f628a 16f648a 16f627 16f628 16f87 16f88 16f873a 16f874a 16f876a 16f877a 16f873 16f874 16f876 16f877 \
            16f882 16f883 16f884 16f886 16f887 16f687 16f689 16f690; do
  assembles "$chip" < <(program "$chip" 20000000 "D'57600'")
  assembles "$chip-handler" < <(program "$chip" 20000000 "D'57600'" "        org 0x300" "        MON_USER_ISR" \
    "        bcf INTCON, 1" "        MON_RETFIE")
done
# Both settings are required, before the include (gpasm reports errors only
# in its second pass, when a default defined in the first would be there).
refused no-clock "MON_FOSC" < <(settings 16f876a "MON_BAUD equ D'9600'" --)
refused no-baud "MON_BAUD" < <(settings 16f876a "MON_FOSC equ D'20000000'" --)
refused clock-after-include "MON_FOSC" < <(settings 16f876a "MON_BAUD equ D'9600'" -- "MON_FOSC equ D'20000000'")

# 38400 is also what 9600 reads as in hex: it is taken when the program says
# it means it, whatever the radix around the lines.
baud38400() { # radix-before radix-between [lines before the include...]
  local before=$1 between=$2
  shift 2
  settings 16f690 "        radix $before" "MON_FOSC equ D'8000000'" "MON_BAUD equ 38400" "        radix $between" "$@" --
}
assembles radix-dec-38400 < <(baud38400 dec dec "#define MON_BAUD_38400")
assembles radix-dec-38400-then-hex < <(baud38400 dec hex "#define MON_BAUD_38400")
refused radix-dec-38400-unconfirmed "MON_BAUD_38400" "D'9600'" < <(baud38400 dec dec)
refused radix-dec-38400-then-hex-unconfirmed "MON_BAUD_38400" < <(baud38400 dec hex)
refused hex-9600-then-radix-dec "MON_BAUD_38400" "D'9600'" < <(settings 16f690 "MON_FOSC equ D'8000000'" "MON_BAUD equ 9600" "        radix dec" --)
refused confirmed-but-not-38400 "MON_BAUD_IS_19200" < <(program 16f690 8000000 "D'19200'" | sed 's/^MON_BAUD/#define MON_BAUD_38400\nMON_BAUD/')

refused unreachable "CANNOT_MAKE_38400_BAUD_FROM_4000000_HZ" < <(program 16f628a 4000000 "D'38400'")
refused hex-9600 "38400" "D'9600'" < <(program 16f876a 20000000 "9600")
refused slow-rate "MON_BAUD_IS_1200" < <(program 16f876a 20000000 "D'1200'")
# Code at 0x0000 or 0x0004: the error is on the program's own line (8, the
# first after the include and main), in any case of ORG.
for spelling in org ORG Org; do
  refused "code-at-0004-$spelling" "code-at-0004-$spelling.asm:8:.*ORG_4_IS_THE_ROUTINES_BEGIN_YOUR_HANDLER_WITH_MON_USER_ISR" \
    < <(program 16f876a 20000000 "D'9600'" "        $spelling 0x004" "isr     retfie")
done
refused code-at-0000 "code-at-0000.asm:8:.*ORG_0_IS_THE_ROUTINES_START_YOUR_PROGRAM_AT_main" \
  < <(program 16f876a 20000000 "D'9600'" "        org 0" "        goto main")

# An interrupt of the program's own enabled without a handler stops the
# assembly on that line; the routine's own enables, GIE and a byte written
# to INTCON do not, nor anything with a handler.
enables() { # chip line [lines after it...]
  local chip=$1
  shift
  program "$chip" 20000000 "D'9600'" "$@"
}
refused enable-t0ie "enable-t0ie.asm:8:.*BIT_5_ENABLES_AN_INTERRUPT_BUT_NO_MON_USER_ISR" < <(enables 16f628a "        bsf INTCON, T0IE")
refused enable-rbie-upper "enable-rbie-upper.asm:8:.*BIT_3_ENABLES" < <(enables 16f88 "        BSF INTCON, RBIE")
refused enable-tmr1ie "enable-tmr1ie.asm:8:.*BIT_0_ENABLES" < <(enables 16f690 "        bsf PIE1, TMR1IE")
refused enable-pie2 "enable-pie2.asm:8:.*BIT_4_ENABLES" < <(enables 16f876a "        bsf PIE2, EEIE")
refused write-pie1 "write-pie1.asm:8:.*PIE1_WRITTEN_BUT_NO_MON_USER_ISR" < <(enables 16f887 "        movwf PIE1")
assembles routine-enables < <(enables 16f876a "        bsf INTCON, GIE" "        bsf INTCON, PEIE" "        bsf PIE1, RCIE" \
  "        bsf PIE1, TMR2IE" "        movwf INTCON" "        bsf PORTB, 3")
assembles enables-with-handler < <(enables 16f876a "        bsf INTCON, T0IE" "        bsf PIE1, TMR1IE" "        movwf PIE2" \
  "        org 0x300" "        MON_USER_ISR" "        bcf INTCON, T0IF" "        MON_RETFIE")
refused checkpoint-8 "CHECKPOINT takes 0 to 7" < <(program 16f876a 20000000 "D'9600'" "        CHECKPOINT 8")
exit $status
