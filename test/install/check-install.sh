#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a sysop gets: the
# door in bin/, stripped, the man page mirvando(1), compressed and rendered
# without a warning, the licence and the changelog, and the examples (the
# commented settings, a DOOR.SYS, a door entry's wrapper).
#   check-install.sh CMAKE BUILD_DIR SOURCE_DIR [EMULATOR...]
# EMULATOR: the command that runs a cross-built door (qemu-aarch64 -L ...).
set -euo pipefail
cmake_command=$1
build=$2
source=$3
emulator=("${@:4}")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mirvando-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

"$cmake_command" --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() {
  if ! "$@"; then
    echo "install check failed: $*" >&2
    status=1
  fi
}
door="$prefix/bin/mirvando"
page="$prefix/share/man/man1/mirvando.1.gz"
doc="$prefix/share/doc/mirvando"
example="$doc/examples/Mirvando.cfg"
expect test -x "$door"
expect test -f "$page"
expect test -f "$example"
expect cmp -s "$source/examples/Mirvando.cfg" "$example"
expect cmp -s "$source/examples/DOOR.SYS" "$doc/examples/DOOR.SYS"
expect test -x "$doc/examples/door-wrapper.sh"
expect sh -n "$doc/examples/door-wrapper.sh"
expect cmp -s "$source/docs/copyright" "$doc/copyright"
expect gzip -t "$doc/changelog.gz"
# The changelog's newest entry is this version's (docs/changelog gets one per release).
version=$("${emulator[@]}" "$door" --version | sed 's/^mirvando //')
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -qF "mirvando ($version) " ||
  { echo "docs/changelog has no entry for $version on top" >&2; status=1; }
# Stripped: no symbol table (build/mirvando keeps its own).
if readelf -S "$door" | grep -q '\.symtab'; then
  echo "installed door is not stripped" >&2
  status=1
fi
readelf -S "$build/mirvando" | grep -q '\.symtab' || { echo "build/mirvando lost its symbols" >&2; status=1; }
[ "$("${emulator[@]}" "$door" --version)" = "mirvando 3.2" ] || { echo "installed door: wrong --version" >&2; status=1; }

if [ -f "$page" ]; then
  if command -v groff >/dev/null 2>&1; then
    # -ww turns every warning on; the page must render without one.
    warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
    if [ -n "$warnings" ]; then
      echo "groff warns about mirvando.1:" >&2
      echo "$warnings" >&2
      status=1
    fi
    rendered=$(gzip -dc "$page" | groff -man -Tutf8 -P-cbou 2>/dev/null)
    for section in NAME SYNOPSIS OPTIONS SETTINGS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
      grep -q "^$section" <<<"$rendered" || { echo "mirvando.1 has no $section" >&2; status=1; }
    done
    grep -q 'LASTCALL\.ANS\.lock' <<<"$rendered" || { echo "mirvando.1 names no lock file" >&2; status=1; }
  else
    gzip -dc "$page" | head -n 1 | grep -q '^\.TH MIRVANDO 1 ' || { echo "mirvando.1: no .TH header" >&2; status=1; }
  fi
fi
exit "$status"
