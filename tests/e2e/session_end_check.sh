#!/usr/bin/env bash
# The end of a desktop session during a run, as an X session manager ends it:
# xsm's "Shutdown With Checkpoint" asks every client to save its data first.
# The window's run stops on a whole line, standard error names the command
# that completes the file, the program ends as after SIGTERM (143), and the
# command completes the file.
# Usage: session_end_check.sh KOMBINACE REFERENCE_LINES KOMBINACE_CLI FAULT_INJECTION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/windowruns.sh"
take_the_programs "$@"
source "$here/xsession.sh"
source "$here/../common/checks.sh"

work=$(mktemp -d)
manager=
# The window is the session's: it is ended by its own process id, never by its name, which other checks' windows share.
trap 'kill $manager $(cat "$work/pid" 2> /dev/null) 2> /dev/null || true; stop_x_session; remove_folder "$work"' EXIT
stop_at_first_failure=true

# The session's one client: the window, each write slowed by 20 ms, so that an
# n = 24 run lasts well beyond the shutdown. Its process id, what it says and
# how it ends go to files.
mkdir "$work/home"
faulted_env write=20
cat > "$work/client.sh" << CLIENT
#!/usr/bin/env bash
cd "$work"
$(printf '%q ' "${faulted[@]}" "$program") 2> "$work/stderr" &
echo \$! > "$work/pid"
wait \$!
echo \$? > "$work/code"
CLIENT
chmod +x "$work/client.sh"
echo "$work/client.sh" > "$work/home/.xsmstartup"

start_x_session
HOME="$work/home" xsm > "$work/xsm.log" 2>&1 &
manager=$!
main=$(wait_for_window "Generátor kombinací") || fail "the window of the session did not appear"
# The window is xsm's client: it was started with the session manager's address.
tr '\0' '\n' < "/proc/$(cat "$work/pid")/environ" | grep -q '^SESSION_MANAGER=.' ||
    fail "the window was not started as a client of the session manager"
pass

# A run of n = 24 into relace.txt, typed as a person would.
type_a_run "$main" 24 "$work/relace.txt" || fail "the run did not start"
pass

# client_origin ID: where a window's client area is on the screen, as "X Y"
# (xdotool's geometry counts the frame in twice).
client_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }'
}

# Shutdown is a menu of xsm's window (Athena widgets, at fixed places): pressed
# on the button, released on "With Checkpoint".
session=$(wait_for_window "xsm: Default") || fail "xsm's window did not appear"
# Away from the window, which is centred over it.
xdotool windowmove --sync "$session" 20 20
xdotool windowactivate --sync "$session" > /dev/null 2>&1 || xdotool windowraise "$session"
read -r X Y <<< "$(client_origin "$session")"
xdotool mousemove $((X + 138)) $((Y + 36)) mousedown 1
sleep 0.5
xdotool mousemove $((X + 151)) $((Y + 55)) mouseup 1
# Its dialog, with the save type "Both" and the interaction "Any": a name for
# the session (xsm takes none without), then its Shutdown button.
dialog=$(wait_for_window "Shutdown") || fail "xsm's shutdown dialog did not appear"
read -r X Y <<< "$(client_origin "$dialog")"
xdotool mousemove $((X + 173)) $((Y + 14))
sleep 0.3
xdotool click 1
xdotool type --delay 40 zkouska
xdotool mousemove $((X + 35)) $((Y + 108))
sleep 0.3
xdotool click 1
for _ in $(seq 600); do
    [ -s "$work/code" ] && break
    sleep 0.05
done
[ -s "$work/code" ] || fail "the program did not end with the session: $(cat "$work/xsm.log")"
[ "$(cat "$work/code")" -eq 143 ] || fail "the end of the session ended the program with $(cat "$work/code"): $(cat "$work/stderr")"
pass
grep -q "^kombinace: Přerušeno. Soubor .*relace\.txt.* není úplný" "$work/stderr" ||
    fail "standard error does not say that the run stopped: $(cat "$work/stderr")"
pass
size=$(stat -c %s "$work/relace.txt")
[ "$size" -gt 20000000 ] && [ "$size" -lt 609645882 ] || fail "the file after the end of the session has $size bytes"
[ "$(tail -c 2 "$work/relace.txt" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "the file after the end of the session does not end on a whole line"
pass

# The printed command, run from another folder.
printed=$(sed -n 's/^kombinace: Dokončíte ho příkazem: //p' "$work/stderr")
[ -n "$printed" ] || fail "standard error does not say how to complete the file: $(cat "$work/stderr")"
(cd / && bash -c "$printed" > /dev/null 2>&1) || fail "'$printed' did not complete the file"
"$reference" 24 | cmp -s - "$work/relace.txt" || fail "the completed file is not the output of 24"
pass
summary
