#!/usr/bin/env bash
# Plays the show with the DOS programs of DOS_DIR (GETPIC.COM, EMBEROUT.COM)
# in a DOSBox window on the X display named by DISPLAY.
#   scripts/dos-show.sh DOS_DIR PICTURE.img
# DOSBox exits with status 0 even when it could not start ("Exit to error:
# ..."), so the show says itself that it ran to its end: the last line of
# its batch writes a file onto the drive.  Without that file the show did
# not run; DOSBox's log is then shown and kept in out/dos-demo.log (from
# the folder it was started in), and the status is 1.
set -euo pipefail
[ $# -eq 2 ] || { echo "Usage: scripts/dos-show.sh DOS_DIR PICTURE.img" >&2; exit 2; }
dos=$1
picture=$2
log_kept=out/dos-demo.log

if [ -z "${DISPLAY:-}" ]; then
  echo "dos-demo: DOSBox needs an X display (DISPLAY is not set; ctest -L dosbox runs the DOS programs headless)" >&2
  exit 1
fi
[ -f "$picture" ] || { echo "dos-demo: no picture file $picture" >&2; exit 1; }

# A drive and a HOME of the show's own, so nothing of ~/.dosbox is used or changed.
work=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2> /dev/null; rm -rf "$work"' EXIT
mkdir "$work/c" "$work/home"
cp "$dos/GETPIC.COM" "$dos/EMBEROUT.COM" "$work/c/"
cp "$picture" "$work/c/PICTURE.IMG"
cat > "$work/dosbox.conf" << CONF
[dosbox]
machine=vgaonly
[render]
aspect=true
[cpu]
cycles=max
[mixer]
nosound=true
[autoexec]
@echo off
mount c "$work/c"
c:
GETPIC.COM PICTURE.IMG 70 140 70 0
if errorlevel 1 goto end
EMBEROUT.COM PICTURE.IMG 300
if errorlevel 1 goto end
echo shown> SHOWN.TXT
:end
exit
CONF
# An X server resets when its last client leaves, and refuses new clients
# while it does.  On a display with no other client (a fresh Xvfb) DOSBox's
# own connections as it starts can fall into such a reset, and DOSBox then
# gives up at once (under a busy Xvfb one start in four).  A client of our
# own holds the display until DOSBox has ended; it is connected once it has
# printed its first line.
exec 3< <(exec xprop -root -spy WM_NAME 2>&1)
holder=$!
read -r -t 5 -u 3 _ || true
status=0
HOME="$work/home" dosbox -conf "$work/dosbox.conf" > "$work/dosbox.log" 2>&1 || status=$?
kill "$holder" 2> /dev/null || true
holder=
exec 3<&-
if [ "$status" -ne 0 ] || [ ! -f "$work/c/SHOWN.TXT" ]; then
  echo "dos-demo: the show did not run to its end (DOSBox's status $status); DOSBox's log:" >&2
  cat "$work/dosbox.log" >&2
  mkdir -p "$(dirname "$log_kept")"
  cp "$work/dosbox.log" "$log_kept"
  echo "dos-demo: the log is kept in $log_kept" >&2
  exit 1
fi
