#!/usr/bin/env bash
# check_assembly.sh GPASM FIRMWARE_DIR: the monitor routine assembles for
# every chip it serves, and a baud rate the chip's clock cannot make stops
# the assembly with an error that names the rate and the clock.
set -uo pipefail
gpasm=$1
firmware=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

program() { # chip clock baud
  cat <<ASM
        list p=$1
        #include <p$1.inc>
MON_FOSC equ D'$2'
MON_BAUD equ D'$3'
        #include "tulvar_monitor.inc"
main    CHECKPOINT 5
        goto main
        end
ASM
}

for chip in 16f628 16f628a 16f876 16f876a 16f877 16f877a; do
  program "$chip" 20000000 57600 >"$work/$chip.asm"
  if ! "$gpasm" -I "$firmware" -o "$work/$chip.hex" "$work/$chip.asm" >"$work/$chip.out" 2>&1; then
    echo "does not assemble for the pic$chip:"
    cat "$work/$chip.out"
    status=1
  fi
done

program 16f628a 4000000 38400 >"$work/bad.asm"
if "$gpasm" -I "$firmware" -o "$work/bad.hex" "$work/bad.asm" >"$work/bad.out" 2>&1; then
  echo "38400 baud from 4 MHz assembled"
  status=1
elif ! grep -q "CANNOT_MAKE_38400_BAUD_FROM_4000000_HZ" "$work/bad.out"; then
  echo "the error does not name 38400 baud from 4 MHz:"
  cat "$work/bad.out"
  status=1
fi
exit $status
