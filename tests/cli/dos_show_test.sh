#!/usr/bin/env bash
# scripts/dos-show.sh with stand-ins for DOSBox and for the X client that
# holds the display: a show that ran is status 0, and DOSBox starts only
# while the display is held (else an X server with no client resets and
# refuses it); DOSBox failing while exiting 0 (as it does when it cannot
# open the display) or failing with a status is status 1 with the reason,
# DOSBox's log shown and kept.  The holder never outlives the script.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/dos"
: > "$work/dos/GETPIC.COM"
: > "$work/dos/EMBEROUT.COM"

# DOSBox's stand-in: in mode "shows" it plays the batch's last step (it
# writes SHOWN.TXT onto the mounted drive, as the batch does after both
# programs succeeded) when the display is held, and else fails to open it,
# as DOSBox does, yet exits 0; "exit-to-error" always does so; "status"
# fails with status 1.
cat > "$work/bin/dosbox" << 'FAKE'
#!/usr/bin/env bash
: > "$FAKE_DIR/dosbox-started"
held() { [ -f "$FAKE_DIR/holder.pid" ] && kill -0 "$(cat "$FAKE_DIR/holder.pid")" 2> /dev/null; }
conf=$2
drive=$(sed -n 's/^mount c "\(.*\)"$/\1/p' "$conf")
echo "DOSBox version 0.74-3"
case $FAKE_DOSBOX in
  shows)
    if held; then
      grep -q '^echo shown> SHOWN.TXT$' "$conf" && echo shown > "$drive/SHOWN.TXT"
    else
      echo "Exit to error: Can't init SDL Couldn't open X11 display"
    fi ;;
  exit-to-error) echo "Exit to error: Can't init SDL Couldn't open X11 display" ;;
  status) echo "something broke"; exit 1 ;;
esac
exit 0
FAKE
# The holder's stand-in: connected at once, says so in a line, then waits.
cat > "$work/bin/xprop" << 'FAKE'
#!/usr/bin/env bash
echo $$ > "$FAKE_DIR/holder.pid"
echo "WM_NAME:  not found."
exec sleep 60
FAKE
chmod +x "$work/bin/dosbox" "$work/bin/xprop"

failures=0
# mode of DOSBox, expected status, text expected on stderr
check() {
  local dosbox=$1 want=$2 text=$3 run=$work/run-$1
  mkdir -p "$run"
  local status=0
  (cd "$run" && env FAKE_DIR="$run" FAKE_DOSBOX="$dosbox" DISPLAY=:99 \
     PATH="$work/bin:$PATH" "$source_dir/scripts/dos-show.sh" "$work/dos" \
     "$source_dir/samples/sunset.img") > "$run/stdout" 2> "$run/err" || status=$?
  local ok=1
  [ "$status" -eq "$want" ] || ok=0
  [ -z "$text" ] || grep -qF -- "$text" "$run/err" || ok=0
  if [ "$want" -eq 0 ]; then
    [ ! -e "$run/out/dos-demo.log" ] || ok=0
  elif [ -f "$run/dosbox-started" ]; then  # DOSBox ran: its log is shown and kept
    grep -q 'DOSBox version' "$run/err" || ok=0
    grep -q 'DOSBox version' "$run/out/dos-demo.log" || ok=0
  fi
  if [ -f "$run/holder.pid" ] && kill -0 "$(cat "$run/holder.pid")" 2> /dev/null; then
    echo "the display's holder outlived the script" >> "$run/err"; ok=0
  fi
  if [ $ok -eq 0 ]; then
    echo "FAIL: dosbox $dosbox: status $status (want $want), stderr:" >&2
    cat "$run/err" >&2
    failures=$((failures + 1))
  fi
}
check shows 0 ''
check exit-to-error 1 "Exit to error: Can't init SDL"
check status 1 'something broke'
exit $failures
