#!/usr/bin/env bash
# scripts/dos-show.sh with a stand-in for DOSBox: a show that ran is status
# 0, also when the display refused DOSBox for a moment first; DOSBox failing
# while exiting 0 (as it does when it cannot open the display) or failing
# with a status is status 1 with the reason, DOSBox's log shown and kept.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/dos"
: > "$work/dos/GETPIC.COM"
: > "$work/dos/EMBEROUT.COM"

# DOSBox's stand-in: in mode "shows" it plays the batch's last step (it
# writes SHOWN.TXT onto the mounted drive, as the batch does after both
# programs succeeded); "exit-to-error" fails to open the display yet exits
# 0, "late-display" does so twice and then shows; "status" fails with
# status 1.
cat > "$work/bin/dosbox" << 'FAKE'
#!/usr/bin/env bash
echo started >> "$FAKE_DIR/dosbox-started"
conf=$2
drive=$(sed -n 's/^mount c "\(.*\)"$/\1/p' "$conf")
echo "DOSBox version 0.74-3"
case $FAKE_DOSBOX in
  shows) grep -q '^echo shown> SHOWN.TXT$' "$conf" && echo shown > "$drive/SHOWN.TXT" ;;
  exit-to-error) echo "Exit to error: Can't init SDL Couldn't open X11 display" ;;
  late-display)
    if [ "$(wc -l < "$FAKE_DIR/dosbox-started")" -le 2 ]; then
      echo "Exit to error: Can't init SDL Couldn't open X11 display"
    else
      echo shown > "$drive/SHOWN.TXT"
    fi ;;
  status) echo "something broke"; exit 1 ;;
esac
exit 0
FAKE
chmod +x "$work/bin/dosbox"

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
  if [ $ok -eq 0 ]; then
    echo "FAIL: dosbox $dosbox: status $status (want $want), stderr:" >&2
    cat "$run/err" >&2
    failures=$((failures + 1))
  fi
}
check shows 0 ''
check late-display 0 ''
check exit-to-error 1 "Exit to error: Can't init SDL"
check status 1 'something broke'
exit $failures
