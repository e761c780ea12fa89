#!/usr/bin/env bash
# The window in a Wayland session (sway, headless), driven with wtype as a
# person would: a native window, runs by keyboard, a run that ends while
# another program has the keyboard, signals with a box open, the copied command
# kept by a clipboard manager, and the compositor gone during a run.
# Usage (on a session bus of its own): wayland_check.sh KOMBINACE REFERENCE_LINES KOMBINACE_CLI FAULT_INJECTION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/swaysession.sh"
source "$here/../common/checks.sh"
source "$here/windowruns.sh"
take_the_programs "$@"
# Under the sanitizers, libwayland-client's allocations and those of a library Qt's Wayland
# plugin loads and lets go of are reported as leaks at every exit, which would end the
# program with 1: leaks are not looked for here (the X11 checks look for the program's own).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
pid=
helpers=()
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2> /dev/null || true
    for helper in "${helpers[@]}"; do kill "$helper" 2> /dev/null || true; done
    stop_sway
    remove_folder "$work"; remove_folder "${own:-}"
}
trap cleanup EXIT
on_failure() {
    sway_windows | sed 's/^/  window: /' || true
    for log in "$work"/stderr.*; do [ -s "$log" ] && sed "s|^|  $(basename "$log"): |" "$log"; done
    return 0
}

start_sway
[ -S "$WAYLAND_DISPLAY" ] || { cat "$SWAY_RUNTIME.log"; fail "sway did not start"; exit 1; }
# A real notification daemon, a clipboard manager that keeps what a program put there
# after it ends, and the desktop's portal as a stand-in that records what it is asked.
mako > /dev/null 2>&1 &
helpers+=($!)
wl-paste -t text --watch clipman store > /dev/null 2>&1 &
helpers+=($!)
/usr/bin/python3 "$here/inhibit_portal.py" "$work/inhibit.log" &
helpers+=($!)
for _ in $(seq 600); do
    grep -q ready "$work/inhibit.log" 2> /dev/null && makoctl list > /dev/null 2>&1 && break
    sleep 0.05
done
check "mako and the stand-in portal took their names on the session bus" \
    bash -c "grep -q ready '$work/inhibit.log' && makoctl list > /dev/null"

# start_window NAME [FAULTS]: the program in $work, every write slowed by 20 ms so that
# the longer runs last a few seconds (and FAULTS before that); its standard error in $work/stderr.NAME.
start_window() {
    faulted_env "${2:+$2,}write=20"
    (cd "$work" && PATH="$(dirname "$cli"):$PATH" QT_QPA_PLATFORM=wayland LANG=C.UTF-8 \
        exec "${faulted[@]}" "$program" 2> "$work/stderr.$1") &
    pid=$!
    wait_for_sway_window "Generátor kombinací" 300
}

notified() { makoctl list 2> /dev/null | grep -q 'Dogenerováno!'; }
no_notification() { ! notified; }
no_box() { ! sway_window kombinace > /dev/null; }

# --- A native Wayland window, runs typed into it --------------------------------
# The run of 22 holds itself still 10 MB in, so that the user can turn to the other
# program before it ends however fast or busy the machine is.
start_window runs 'write#1@10000000=SIGSTOP' || fail "the window did not appear under sway"
IFS=$'\t' read -r _ app_id shell _ _ size _ < <(sway_window "Generátor kombinací")
check "the window is a native Wayland window of app_id kombinace (not XWayland): $app_id $shell" \
    test "$app_id:$shell" = "kombinace:xdg_shell"
check "the window is 320 × 147 at scale 1: $size" test "$size" = 320x147

sway_type_a_run 16 one.txt || fail "the save dialog did not open"
wait_for_sway_window kombinace 300 || fail "no end box after the first run"
check "the end box of a run in the active window has the keyboard" test "$(sway_focused_title)" = kombinace
wtype -k Return
wait_until_no_sway_window kombinace || fail "Enter did not close the end box"
check "the first run wrote the output of 16" cmp -s <("$reference" 16) "$work/one.txt"
# The second dialog offers the first name; the typed one takes its place.
sway_type_a_run 17 two.txt || fail "the second save dialog did not open"
wait_for_sway_window kombinace 300 || fail "no end box after the second run"
wtype -k Return
wait_until_no_sway_window kombinace || fail "Enter did not close the second end box"
check "a name typed into the second dialog replaced the one it offered" cmp -s <("$reference" 17) "$work/two.txt"
check "each run asked the portal to hold the session and let it go: $(tr '\n' ' ' < "$work/inhibit.log")" \
    test "$(grep -c '^Inhibit ' "$work/inhibit.log"):$(grep -c '^Close' "$work/inhibit.log")" = 2:2

# --- The end of a run while another program has the keyboard -------------------
foot --app-id otherprogram --title "jiný program" > /dev/null 2>&1 &
helpers+=($!)
wait_for_sway_window "jiný program" || fail "foot did not start"
sway_type_a_run 22 three.txt || fail "the third save dialog did not open"
held_still || fail "the run of 22 did not reach 10 MB"
swaymsg '[app_id="otherprogram"] focus' > /dev/null
check "the other program has the keyboard during the run" test "$(sway_focused_title)" = "jiný program"
kill -CONT "$pid"
wait_for notified || wait_for notified || fail "no notification said Dogenerováno!"
sleep 1
check "the other program kept the keyboard when the run ended: $(sway_focused_title)" \
    test "$(sway_focused_title)" = "jiný program"
check "no box opened while the user worked in the other program" no_box
swaymsg '[title="^Generátor kombinací$"] focus' > /dev/null
check "the end box shows once the user comes back to the window" wait_for_sway_window kombinace 100
check "the notification goes once the box shows" wait_for no_notification
wtype -k Return
wait_until_no_sway_window kombinace || fail "Enter did not close the waiting end box"
check "the run that ended unseen wrote the output of 22" cmp -s <("$reference" 22) "$work/three.txt"
# A checked file goes at once: the folder may be in memory (a tmpfs /tmp), and n = 24 is 610 MB.
rm -f "$work/three.txt"
kill "${helpers[-1]}" 2> /dev/null || true

# --- Signals with a box open: the program ends with the signal's status ---------
key_chord alt g
wait_for_sway_window "Kam to mám naklopit" || fail "the save dialog did not open for the signal"
kill -TERM "$pid"
check "SIGTERM with the save dialog open ends the program with 143" ended_with 143

start_window endbox || fail "the window did not appear again"
sway_type_a_run 12 four.txt || fail "the save dialog did not open"
wait_for_sway_window kombinace 300 || fail "no end box for the signal"
kill -HUP "$pid"
check "SIGHUP with the end box open ends the program with 129" ended_with 129

start_window question || fail "the window did not appear again"
sway_type_a_run 24 five.txt || fail "the save dialog did not open"
wait_for has_bytes "$work/five.txt" || fail "the run did not start"
swaymsg '[title="^Generátor kombinací$"] kill' > /dev/null
wait_for_sway_window kombinace 100 || fail "the compositor's close during a run did not ask"
kill -INT "$pid"
check "SIGINT with the stop question open ends the program with 130" ended_with 130
check "the run it stopped ends on a whole line" whole_lines_of 24 "$work/five.txt"
check "standard error says Přerušeno" said_interrupted "$work/stderr.question"
check "the printed command completes the stopped file" completes "$work/stderr.question" 24 "$work/five.txt"
rm -f "$work/five.txt"

# --- Stopped, the command copied, the program ended: the clipboard keeps it -----
start_window copy || fail "the window did not appear again"
sway_type_a_run 24 six.txt || fail "the save dialog did not open"
wait_for has_bytes "$work/six.txt" || fail "the run did not start"
swaymsg '[title="^Generátor kombinací$"] kill' > /dev/null
wait_for_sway_window kombinace 100 || fail "the compositor's close during a run did not ask"
key_chord alt z
for _ in $(seq 200); do grep -q '^kombinace: Dokončíte' "$work/stderr.copy" && break; sleep 0.05; done
wait_for_sway_window kombinace 100 || fail "no box after the stop"
sleep 0.3
key_chord alt k
sleep 0.3
wtype -k Return
check "OK after the stop ends the program with 0" ended_with 0
printed=$(sed -n 's/^kombinace: Dokončíte ho příkazem: //p' "$work/stderr.copy")
sleep 0.5
check "the copied command is still on the clipboard after the program ended" \
    test "$(wl-paste -n 2> /dev/null)" = "$printed"
rm -f "$work/six.txt"

# --- The window as the session's own user ---------------------------------------
# The checks above connect to sway as root. A person's window is the session
# user's: here with that user's own bus and folder, and a copy of the program
# that the user can reach wherever the build is.
own=$(mktemp -d)
chmod 755 "$own"
cp "$program" "$here/session-bus.conf" "$own/"
chown -R "$SWAY_USER:" "$own"
(cd "$own" && exec runuser -u "$SWAY_USER" -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$own" \
    XDG_RUNTIME_DIR="$SWAY_RUNTIME" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland \
    ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    dbus-run-session --config-file="$own/session-bus.conf" -- "$own/$(basename "$program")" 2> "$work/stderr.own") &
pid=$!
wait_for_sway_window "Generátor kombinací" 300 || fail "the window did not appear as the session's user"
IFS=$'\t' read -r window_pid app_id shell _ _ size _ < <(sway_window "Generátor kombinací")
check "the session's user's window is native, of app_id kombinace, 320 × 147: $app_id $shell $size" \
    test "$app_id:$shell:$size" = "kombinace:xdg_shell:320x147"
check "the window's process is the session's user's: $(ps -o user= -p "$window_pid")" \
    test "$(ps -o user= -p "$window_pid")" = "$SWAY_USER"
sway_type_a_run 16 mine.txt || fail "the save dialog did not open for the session's user"
check "the session's user's run ends with its end box" wait_for_sway_window kombinace 300
wtype -k Return
wait_until_no_sway_window kombinace || fail "Enter did not close the session's user's end box"
check "the session's user's run wrote the output of 16 into a file of its own: $(stat -c %U "$own/mine.txt" 2> /dev/null)" \
    bash -c "cmp -s <('$reference' 16) '$own/mine.txt' && [ \"\$(stat -c %U '$own/mine.txt')\" = '$SWAY_USER' ]"
kill -TERM "$window_pid"
check "the session's user's window ends with SIGTERM's status" ended_with 143
rm -rf "$own"

# --- The compositor gone during a run -------------------------------------------
start_window lost || fail "the window did not appear again"
sway_type_a_run 24 seven.txt || fail "the save dialog did not open"
for _ in $(seq 600); do [ "$(stat -c %s "$work/seven.txt" 2> /dev/null || echo 0)" -gt 20000000 ] && break; sleep 0.05; done
kill_sway
check "the compositor gone during a run ends the program with 129" ended_with 129
check "standard error says the display was lost" grep -q '^kombinace: Spojení s obrazovkou se přerušilo' "$work/stderr.lost"
check "standard error says Přerušeno after it" said_interrupted "$work/stderr.lost"
check "the file ends on a whole line" whole_lines_of 24 "$work/seven.txt"
check "the printed command completes the file" completes "$work/stderr.lost" 24 "$work/seven.txt"
rm -f "$work/seven.txt"

summary
