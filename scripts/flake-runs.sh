#!/usr/bin/env bash
# Runs each check that drives a window, a terminal or a desktop session, and
# each that stops runs and reads what they left, twenty times in a row beside
# four busy loops, as on a busy laptop, and stops a check at its first failure.
# Prints each check's runs and how they ended.
# Usage: scripts/flake-runs.sh [LINUX_BUILD (default build/test, which ./test.sh makes)] [WINDOWS_BUILD (default build/windows)]
# Environment: RUNS (default 20), LOOPS (default 4), ONLY (a regular expression
# of the checks to run, default all).
set -uo pipefail
cd "$(dirname "$0")/.."
linux=${1:-build/test}
windows=${2:-build/windows}
RUNS=${RUNS:-20}
LOOPS=${LOOPS:-4}
ONLY=${ONLY:-.}
loops=()
trap 'kill "${loops[@]}" 2> /dev/null || true' EXIT
for _ in $(seq "$LOOPS"); do
    (while :; do :; done) &
    loops+=($!)
done
status=0
repeat() { # repeat BUILD TEST
    local started=$SECONDS
    [[ $2 =~ $ONLY ]] || return 0
    if ctest --test-dir "$1" -R "^$2\$" --repeat "until-fail:$RUNS" --output-on-failure > "$1/flake-$2.log" 2>&1; then
        echo "$2: $RUNS of $RUNS passed beside $LOOPS busy loops ($((SECONDS - started)) s)"
    else
        echo "$2: failed within $RUNS runs beside $LOOPS busy loops; see $1/flake-$2.log"
        status=1
    fi
}
repeat "$linux" end_to_end
repeat "$linux" desktop_check
repeat "$linux" orca_check
repeat "$linux" cli_terminal
repeat "$linux" session_end_check
repeat "$linux" wayland_check
repeat "$linux" mutter_check
repeat "$linux" cli_locks
repeat "$linux" safety_locks
repeat "$linux" safety_races
[ -d "$windows" ] && repeat "$windows" window_end_to_end
exit "$status"
