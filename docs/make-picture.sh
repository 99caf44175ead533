#!/usr/bin/env bash
# Makes docs/list.png, the picture of the list in the README: runs the door
# once for each of a few callers on a scratch copy of the examples (each call
# at its own time, by faketime; the list recorded, not shown), then draws the
# colour list it wrote with ansilove.
#   docs/make-picture.sh [DOOR]        DOOR: the door to run, build/mirvando unless told
# Needs faketime and ansilove (apt-get install faketime ansilove).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
door=$(realpath "${1:-$here/../build/mirvando}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirvando-picture.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The example settings, with the list recorded but not shown and no alert.
sed -e '9s/^1 /0 /' -e '13s/^Y /N /' "$here/../examples/Mirvando.cfg" >"$scratch/Mirvando.cfg"
cd "$scratch"

# One call a line, oldest first: when|name|from|speed|node.
while IFS='|' read -r when name from speed node; do
  awk -v name="$name" -v from="$from" -v speed="$speed" -v node="$node" '
    BEGIN { RS = "\r\n"; ORS = "\r\n" }
    NR == 1 { $0 = "COM1:" }
    NR == 2 || NR == 5 { $0 = speed }
    NR == 4 { $0 = node }
    NR == 10 { $0 = name }
    NR == 11 { $0 = from }
    { print }' "$here/../examples/DOOR.SYS" >DOOR.SYS
  MIRVANDO_LOCAL=none MIRVANDO_COM1=/dev/null TZ=UTC faketime "$when" "$door" </dev/null >/dev/null
done <<'CALLS'
2026-12-24 18:02:00|Grace Hopper|Arlington, VA|9600|2
2026-12-24 18:40:00|Linus Torvalds|Helsinki, Finland|14400|1
2026-12-24 19:15:00|Margaret Hamilton|Cambridge, MA|28800|3
2026-12-24 19:58:00|Ken Thompson|Murray Hill, NJ|2400|2
2026-12-24 20:31:00|Ada Lovelace|London, UK|38400|1
2026-12-24 21:05:00|Dennis Ritchie|Murray Hill, NJ|19200|4
2026-12-24 21:47:00|Radia Perlman|Redmond, WA|57600|3
2026-12-24 22:20:00|Jane Sysop|Springfield, IL|38400|1
CALLS

ansilove -q -o "$here/list.png" LASTCALL.ANS >/dev/null
echo "wrote $here/list.png"
