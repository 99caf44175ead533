#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a sysop gets: the
# door in bin/, stripped, the man page mirvando(1), compressed and rendered
# without a warning, the licence and the changelog, and the examples (the
# commented settings, a DOOR.SYS, a door entry's wrapper), and the README.
# The door's --version is the package's version, which grows with each
# commit (3.2+git57); the changelog's newest entry is the door's own (3.2).
#   check-install.sh CMAKE BUILD_DIR SOURCE_DIR PACKAGE_VERSION [EMULATOR...]
# EMULATOR: the command that runs a cross-built door (qemu-aarch64 -L ...).
set -euo pipefail
cmake_command=$1
build=$2
source=$3
package_version=$4
emulator=("${@:5}")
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
expect cmp -s "$source/README.md" "$doc/README.md"
expect gzip -t "$doc/changelog.gz"
# The changelog's newest entry is the door's own version, the package's
# without the commit count (docs/changelog gets one per release).
version=$("${emulator[@]}" "$door" --version | sed 's/^mirvando //')
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -qF "mirvando (${version%%+*}) " ||
  { echo "docs/changelog has no entry for ${version%%+*} on top" >&2; status=1; }
# Stripped: no symbol table (build/mirvando keeps its own).
if readelf -S "$door" | grep -q '\.symtab'; then
  echo "installed door is not stripped" >&2
  status=1
fi
readelf -S "$build/mirvando" | grep -q '\.symtab' || { echo "build/mirvando lost its symbols" >&2; status=1; }
[ "$version" = "$package_version" ] ||
  { echo "installed door: --version says $version, the package is $package_version" >&2; status=1; }
[[ "$version" =~ ^3\.2(\+git[0-9]+)?$ ]] || { echo "installed door: wrong --version $version" >&2; status=1; }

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
    grep -q 'journalctl -t mirvando' <<<"$rendered" ||
      { echo "mirvando.1 does not say how to read the system log" >&2; status=1; }
    for board in "ENiGMA" Synchronet Mystic "WWIV 5" Magicka; do
      grep -q "^       $board" <<<"$rendered" || { echo "mirvando.1 has no entry for $board" >&2; status=1; }
    done
    grep -A2 '^SEE ALSO' <<<"$rendered" | grep -q 'journalctl(1)' ||
      { echo "mirvando.1: SEE ALSO names no journalctl(1)" >&2; status=1; }
  else
    gzip -dc "$page" | head -n 1 | grep -q '^\.TH MIRVANDO 1 ' || { echo "mirvando.1: no .TH header" >&2; status=1; }
  fi
fi
exit "$status"
