#!/usr/bin/env bash
# check_example.sh EXAMPLE_DIR FIRMWARE_DIR TULVAR_CLI: the example firmware
# project's own test, as its Makefile runs it (make test), passes; and the
# same program with a fault (a heater that never switches off) fails it.
set -uo pipefail
example=$1 firmware=$2 cli=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$example" "$work/good"
if ! make -s -C "$work/good" test TULVAR_FIRMWARE="$firmware" TULVAR_CLI="$cli"; then
  echo "the example's test failed on the example"
  exit 1
fi

cp -r "$example" "$work/faulty"
# The off branch forgets to clear the heater's flag.
sed -i '/^too_warm/,/^show_state/{s/^        bcf     HEATER, 0$/        nop/}' "$work/faulty/thermostat.asm"
if cmp -s "$example/thermostat.asm" "$work/faulty/thermostat.asm"; then
  echo "the fault was not put into the program"
  exit 1
fi
make -s -C "$work/faulty" test TULVAR_FIRMWARE="$firmware" TULVAR_CLI="$cli" >"$work/faulty.log" 2>&1
status=$?
if [ $status -eq 0 ] || ! grep -q "test.tulvar:.*not met\|test.tulvar:.*holds" "$work/faulty.log"; then
  echo "the example's test passed a heater that never switches off (status $status):"
  cat "$work/faulty.log"
  exit 1
fi
echo "the example's test passes the thermostat and fails it with a fault: $(grep -o 'test.tulvar:[0-9]*' "$work/faulty.log" | tail -1)"
