#!/usr/bin/env bash
# The display's connection broken during a run (the X server gone, as a
# compositor that dies takes Wayland's): Qt ends the process at once, and the
# program ends the file on a whole line first, says so with the command that
# completes the file, and ends as after SIGHUP (129). Then the command completes the file.
# Usage: display_lost_check.sh KOMBINACE REFERENCE_LINES KOMBINACE_CLI FAULT_INJECTION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/xsession.sh"
source "$here/../common/checks.sh"
source "$here/windowruns.sh"
take_the_programs "$@"

work=$(mktemp -d)
window=
trap 'kill $window 2> /dev/null || true; stop_x_session; remove_folder "$work"' EXIT
stop_at_first_failure=true

start_x_session
# Each write slowed by 20 ms, so that an n = 24 run lasts well beyond the display.
faulted_env write=20
(cd "$work" && PATH="$(dirname "$cli"):$PATH" exec "${faulted[@]}" "$program" 2> "$work/stderr") &
window=$!
main=$(wait_for_window "Generátor kombinací") || fail "the window did not appear"
type_a_run "$main" 24 "$work/spojeni.txt" || fail "the run did not start"
pass

# The X server goes, as it does when a session's display dies.
kill -9 "$XVFB_PID"
code=0
wait "$window" || code=$?
window=
[ "$code" -eq 129 ] || fail "the lost display ended the program with $code: $(cat "$work/stderr")"
pass
grep -q "^kombinace: Spojení s obrazovkou se přerušilo" "$work/stderr" ||
    fail "standard error does not say that the display was lost: $(cat "$work/stderr")"
pass
check "standard error says the run was interrupted" said_interrupted "$work/stderr"
check "the file left by the lost display ends on a whole line of the output" whole_lines_of 24 "$work/spojeni.txt"
check "the printed command completes the file" completes "$work/stderr" 24 "$work/spojeni.txt"
summary
