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
[ -x "$prefix/bin/orsenk-cli" ] || { echo "not executable: bin/orsenk-cli"; status=1; }
# The command line needs no windowing library: no Qt Gui or Widgets (nor
# what they bring, such as libGL and the X libraries) among what it loads.
if command -v ldd >/dev/null 2>&1; then
  gui=$(ldd "$prefix/bin/orsenk-cli" | grep -E 'libQt6(Gui|Widgets|OpenGL|DBus)|libGL|libX11|libxcb' || true)
  [ -z "$gui" ] || { echo "bin/orsenk-cli loads windowing libraries: $gui"; status=1; }
fi
# The command line runs without a display and answers --help.
if ! QT_QPA_PLATFORM= DISPLAY= "$prefix/bin/orsenk-cli" --help | grep -q "Exit status"; then
  echo "bin/orsenk-cli --help does not run"
  status=1
fi
# The manual page: installed where man looks, well-formed, and naming every
# option --help names.
page="$prefix/share/man/man1/orsenk-cli.1"
expect share/man/man1/orsenk-cli.1
if [ -e "$page" ]; then
  if command -v man >/dev/null 2>&1; then
    found=$(MANPATH="$prefix/share/man" man -w orsenk-cli 2>/dev/null || true)
    [ "$found" = "$page" ] || { echo "man does not find orsenk-cli(1) in the prefix (found: '$found')"; status=1; }
  else
    echo "man is not installed: finding the page by name is not checked"
  fi
  if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "orsenk-cli(1) has roff warnings: $warnings"; status=1; }
  fi
  page_text=$(sed 's/\\-/-/g' "$page")
  for option in $("$prefix/bin/orsenk-cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$page_text" || { echo "orsenk-cli(1) does not name $option"; status=1; }
  done
fi
# tulvar-cli: runs without a display, links no Qt library of windows, and
# its manual page names every option its --help names.
cli="$prefix/bin/tulvar-cli"
[ -x "$cli" ] || { echo "not executable: bin/tulvar-cli"; status=1; }
if ! QT_QPA_PLATFORM= DISPLAY= "$cli" --help | grep -q "Exit status"; then
  echo "bin/tulvar-cli --help does not run"
  status=1
fi
if command -v ldd >/dev/null 2>&1; then
  gui=$(ldd "$cli" | grep -E 'libQt6(Gui|Widgets|OpenGL|DBus)|libGL|libX11|libxcb' || true)
  [ -z "$gui" ] || { echo "bin/tulvar-cli loads windowing libraries: $gui"; status=1; }
fi
page="$prefix/share/man/man1/tulvar-cli.1"
expect share/man/man1/tulvar-cli.1
if [ -e "$page" ]; then
  if command -v man >/dev/null 2>&1; then
    found=$(MANPATH="$prefix/share/man" man -w tulvar-cli 2>/dev/null || true)
    [ "$found" = "$page" ] || { echo "man does not find tulvar-cli(1) in the prefix (found: '$found')"; status=1; }
  fi
  if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "tulvar-cli(1) has roff warnings: $warnings"; status=1; }
  fi
  page_text=$(sed 's/\\-/-/g' "$page")
  for option in $("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$page_text" || { echo "tulvar-cli(1) does not name $option"; status=1; }
  done
fi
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
