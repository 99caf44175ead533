#!/bin/sh
# A door entry's wrapper for mirvando: the BBS runs
#   door-wrapper.sh [DROPFILE]
# with the caller on the door's standard input and output (how most Linux
# BBS packages run a native door over telnet or ssh), after writing this
# call's DOOR.SYS. With DROPFILE the door reads that drop file, so one folder
# serves every node; without it, the one settings line 2 names. Copy this
# beside Mirvando.cfg and set the folder.
door_folder=/srv/bbs/doors/lastcall

cd "$door_folder" || exit 1
MIRVANDO_COM1=stdio exec mirvando ${1:+--dropfile "$1"}
