#!/usr/bin/env bash
# check_assembly.sh GPASM FIRMWARE_DIR: the monitor routine assembles for
# every chip it serves, with and without a handler of the program's own;
# and what a user gets wrong stops the assembly with an error that says
# what: a rate the chip's clock cannot make, a rate that is not one of
# tulvar's, 9600 written without D'' (hex 0x9600 is 38400), code at
# 0x0000 or 0x0004.
set -uo pipefail
gpasm=$1
firmware=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

program() { # chip clock baud [lines after the include...]
  local chip=$1 clock=$2 baud=$3
  shift 3
  cat <<ASM
        list p=$chip
        #include <p$chip.inc>
MON_FOSC equ D'$clock'
MON_BAUD equ $baud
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

for chip in 16f627a 16f628a 16f648a 16f628 16f87 16f88 16f873a 16f874a 16f876a 16f877a 16f876 16f877 \
            16f882 16f883 16f884 16f886 16f887 16f687 16f689 16f690; do
  assembles "$chip" < <(program "$chip" 20000000 "D'57600'")
  assembles "$chip-handler" < <(program "$chip" 20000000 "D'57600'" "        org 0x300" "        MON_USER_ISR" \
    "        bcf INTCON, 1" "        MON_RETFIE")
done
# 38400 where decimal is the radix in effect.
assembles radix-dec-38400 < <(program 16f690 8000000 "38400" | sed 's/^MON_FOSC/        radix dec\nMON_FOSC/')

refused unreachable "CANNOT_MAKE_38400_BAUD_FROM_4000000_HZ" < <(program 16f628a 4000000 "D'38400'")
refused hex-9600 "38400" "9600 without D''" < <(program 16f876a 20000000 "9600")
refused slow-rate "MON_BAUD_IS_1200" < <(program 16f876a 20000000 "D'1200'")
refused code-at-0004 "0x0004 is the routine's" "MON_USER_ISR" "MON_RETFIE" < <(program 16f876a 20000000 "D'9600'" "        org 0x004" "isr     retfie")
refused code-at-0000 "0x0000 is the routine's" "main" < <(program 16f876a 20000000 "D'9600'" "        org 0" "        goto main")
refused checkpoint-8 "CHECKPOINT takes 0 to 7" < <(program 16f876a 20000000 "D'9600'" "        CHECKPOINT 8")
exit $status
