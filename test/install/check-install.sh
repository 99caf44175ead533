#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a sysop gets: the
# door in bin/, the man page mirvando(1), rendered without a warning, and the
# commented example settings.
#   check-install.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake_command=$1
build=$2
source=$3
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
page="$prefix/share/man/man1/mirvando.1"
example="$prefix/share/doc/mirvando/Mirvando.cfg"
expect test -x "$door"
expect test -f "$page"
expect test -f "$example"
expect cmp -s "$source/examples/Mirvando.cfg" "$example"
[ "$("$door" --version)" = "mirvando 3.2" ] || { echo "installed door: wrong --version" >&2; status=1; }

if [ -f "$page" ]; then
  if command -v groff >/dev/null 2>&1; then
    # -ww turns every warning on; the page must render without one.
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
      echo "groff warns about mirvando.1:" >&2
      echo "$warnings" >&2
      status=1
    fi
    rendered=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
    for section in NAME SYNOPSIS OPTIONS SETTINGS ENVIRONMENT FILES "EXIT STATUS"; do
      grep -q "^$section" <<<"$rendered" || { echo "mirvando.1 has no $section" >&2; status=1; }
    done
  else
    head -n 1 "$page" | grep -q '^\.TH MIRVANDO 1 ' || { echo "mirvando.1: no .TH header" >&2; status=1; }
  fi
fi
exit "$status"
