#!/usr/bin/env bash
# Runs one local call (COM0:) of the door on the bundled example, in a scratch
# copy of this folder, on the terminal you are sitting at.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
door="${1:-$here/../build/mirvando}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/mirvando-example.XXXXXX")"
cp "$here/Mirvando.cfg" "$here/DOOR.SYS" "$scratch/"
cd "$scratch"
status=0
"$door" || status=$?
echo
echo "Exit status $status. The list files are in $scratch:"
ls -l "$scratch"
