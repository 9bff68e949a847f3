#!/usr/bin/env bash
# check_install.sh BUILD_DIR [FIRMWARE]: installs the build into a temporary
# prefix and checks what landed there (the firmware files when FIRMWARE is 1).
set -euo pipefail
build=$1
firmware=${2:-0}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() {
  if [ ! -e "$prefix/$1" ]; then
    echo "missing after install: $1"
    status=1
  fi
}
expect bin/orsenk
expect bin/orsenk-cli
expect bin/tulvar
expect bin/tulvar-cli
expect share/applications/orsenk.desktop
expect share/applications/tulvar.desktop
expect share/icons/hicolor/48x48/apps/orsenk.png
expect share/icons/hicolor/48x48/apps/tulvar.png
if [ "$firmware" = 1 ]; then
  for file in tulvar_monitor.inc demo_body.inc demo-pic16f628a.asm demo-pic16f876a.asm \
      demo-pic16f628a-9600.hex demo-pic16f628a-19200.hex demo-pic16f876a-9600.hex demo-pic16f876a-115200.hex; do
    expect share/tulvar/firmware/$file
  done
fi
for program in orsenk tulvar; do
  [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; status=1; }
  entry="$prefix/share/applications/$program.desktop"
  if [ -e "$entry" ] && ! desktop-file-validate "$entry"; then
    echo "invalid desktop entry: $entry"
    status=1
  fi
done
# A command-line program: executable, runs without a display and answers
# --help, links no windowing library (no Qt Gui or Widgets, nor what they
# bring, such as libGL and the X libraries), and has a manual page where man
# looks, well-formed and naming every option its --help names.
check_cli() {
  local name=$1
  local cli="$prefix/bin/$name"
  [ -x "$cli" ] || { echo "not executable: bin/$name"; status=1; }
  if command -v ldd >/dev/null 2>&1; then
    local gui
    gui=$(ldd "$cli" | grep -E 'libQt6(Gui|Widgets|OpenGL|DBus)|libGL|libX11|libxcb' || true)
    [ -z "$gui" ] || { echo "bin/$name loads windowing libraries: $gui"; status=1; }
  fi
  if ! QT_QPA_PLATFORM= DISPLAY= "$cli" --help | grep -q "Exit status"; then
    echo "bin/$name --help does not run"
    status=1
  fi
  local page="$prefix/share/man/man1/$name.1"
  expect "share/man/man1/$name.1"
  [ -e "$page" ] || return 0
  if command -v man >/dev/null 2>&1; then
    local found
    found=$(MANPATH="$prefix/share/man" man -w "$name" 2>/dev/null || true)
    [ "$found" = "$page" ] || { echo "man does not find $name(1) in the prefix (found: '$found')"; status=1; }
  else
    echo "man is not installed: finding $name(1) by name is not checked"
  fi
  if command -v groff >/dev/null 2>&1; then
    local warnings
    warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$name(1) has roff warnings: $warnings"; status=1; }
  fi
  local page_text option
  page_text=$(sed 's/\\-/-/g' "$page")
  for option in $("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$page_text" || { echo "$name(1) does not name $option"; status=1; }
  done
}
check_cli orsenk-cli
check_cli tulvar-cli
cli="$prefix/bin/tulvar-cli"
# The gpsim module beside the programs, found by the installed tulvar-cli:
# the installed demo runs on a simulated chip.
if [ "$firmware" = 1 ]; then
  module=$(find "$prefix" -path '*/tulvar/libtulvar_ptyuart.so' -print -quit)
  [ -n "$module" ] || { echo "missing after install: lib/tulvar/libtulvar_ptyuart.so"; status=1; }
  demo="$prefix/share/tulvar/firmware/demo-pic16f628a-9600.hex"
  if ! out=$("$cli" -q -p "gpsim:pic16f628a:$demo" -b 9600 halt read 0x20 1 2>&1) \
      || ! grep -q '^RAM 020: 0[0-7]$' <<<"$out"; then
    echo "the installed tulvar-cli does not run the installed demo on gpsim: $out"
    status=1
  fi
fi
[ $status -eq 0 ] && echo "install into a temporary prefix: complete"
exit $status
