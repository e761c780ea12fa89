#!/usr/bin/env bash
# Starts the built kombinace in a real X server and uses it as a person would:
# types a length, clicks "Generuj", names the file in the save dialog, confirms
# "Dogenerováno!", checks the file and closes the window.
# Usage: end_to_end.sh KOMBINACE REFERENCE_LINES
set -euo pipefail
program=$1
reference=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
pid=
trap 'kill $pid 2> /dev/null || true; stop_x_session; rm -rf "$work"' EXIT
start_x_session

cd "$work"
start_kombinace "$program" "$work"
pid=$KOMBINACE_PID
main=$KOMBINACE_WINDOW

# The length box sits at the right of the first row.
xdotool mousemove --window "$main" 275 27 click 1
xdotool key ctrl+a
xdotool type --delay 40 "12"
# Clicking "Generuj" takes the focus from the box, which settles its text first.
xdotool mousemove --window "$main" 268 66 click 1

dialog=$(wait_for_window "Kam to mám naklopit")
sleep 0.3
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
xdotool type --delay 40 "vystup"
xdotool key Return

info=$(wait_for_window "kombinace")
sleep 0.2
xdotool windowactivate --sync "$info" > /dev/null 2>&1 || true
xdotool key Return

for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^kombinace\$" > /dev/null 2>&1 || break
    sleep 0.05
done

"$reference" 12 > expected.txt
if ! cmp -s expected.txt vystup.txt; then
    echo "FAIL: vystup.txt differs from the expected lines for length 12"
    ls -la
    kill "$pid" 2> /dev/null || true
    exit 1
fi

xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
code=0
for _ in $(seq 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.05
done
if kill -0 "$pid" 2> /dev/null; then
    echo "FAIL: the program did not end when its window was closed"
    kill "$pid"
    exit 1
fi
wait "$pid" || code=$?
if [ "$code" -ne 0 ]; then
    echo "FAIL: exit code $code"
    exit 1
fi
echo "1 passed, 0 failed"
