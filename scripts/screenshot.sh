#!/usr/bin/env bash
# Takes docs/screenshot.png: the window under Xvfb after one step of the length box.
# Usage: scripts/screenshot.sh [KOMBINACE]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build screenshot
program=${1:-}
if [ -z "$program" ]; then
    # The tree that run.sh builds, with the same settings.
    cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF > /dev/null
    cmake --build build/app --target kombinace
    program=build/app/main/kombinace
fi
source tests/e2e/xsession.sh
work=$(mktemp -d)
pid=
trap 'kill $pid 2> /dev/null || true; stop_x_session; rm -rf "$work"' EXIT
start_x_session
start_kombinace "$program" "$work"
pid=$KOMBINACE_PID
main=$KOMBINACE_WINDOW
xdotool mousemove --window "$main" 275 27 click 1
xdotool key Up
xdotool mousemove 0 0
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root -crop "$((WIDTH + 24))x$((HEIGHT + 64))+$((X - 12))+$((Y - 46))" docs/screenshot.png
echo "docs/screenshot.png"
