#!/usr/bin/env bash
# The save dialog as a GNOME user gets it: Qt's GTK platform theme shows GTK's
# own chooser. A name typed over the one it offers takes its place (GTK selects
# an offered name only up to its last dot), the offer kept is the previous file,
# and Escape cancels, all by keyboard.
# Usage (on a session bus of its own): gtk_dialog_check.sh KOMBINACE REFERENCE_LINES
set -euo pipefail
program=$(realpath "$1")
reference=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/xsession.sh"
source "$here/../common/checks.sh"

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2> /dev/null; stop_x_session; remove_folder "$work"' EXIT
stop_at_first_failure=true
on_failure() { xdotool search --onlyvisible --name . getwindowname %@ 2> /dev/null | sed "s/^/  window: /"; ls "$work"; }

start_x_session
(cd "$work" && QT_QPA_PLATFORMTHEME=gtk3 LANG=C.UTF-8 XDG_RUNTIME_DIR="$work" GSETTINGS_BACKEND=memory \
    exec "$program" 2> "$work/stderr") &
pid=$!
main=$(wait_for_window "Generátor kombinací") || fail "the window did not appear"

# ask_and_type TEXT KEY: opens the save dialog by keyboard, types TEXT (may be empty), presses KEY.
ask_and_type() {
    xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
    xdotool key alt+g
    local dialog
    dialog=$(wait_for_window "Kam to mám naklopit") || return 1
    xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
    sleep 0.5
    [ -z "$1" ] || xdotool type --delay 40 "$1"
    sleep 0.5
    # A busy machine may give the chooser the keyboard late: while it stays, the key is pressed again.
    for _ in 1 2 3; do
        xdotool key "$2"
        wait_until_gone "Kam to mám naklopit" "$dialog" && return 0
        xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
    done
    return 1
}
close_the_end_box() {
    local box
    box=$(wait_for_window kombinace) || return 1
    xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
    xdotool key Return
    wait_until_gone kombinace "$box"
}

xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+d ctrl+a
xdotool type --delay 40 10
ask_and_type a1.txt Return || fail "GTK's chooser did not take the first name"
close_the_end_box || fail "no end box after the first run"
check "the first run wrote a1.txt" cmp -s <("$reference" 10) "$work/a1.txt"

ask_and_type b2.txt Return || fail "GTK's chooser did not take the second name"
close_the_end_box || fail "no end box after the second run"
check "a name typed over the offered one replaced it: $(cd "$work" && ls -- *.txt* | tr '\n' ' ')" \
    test -f "$work/b2.txt" -a ! -e "$work/b2.txt.txt" -a ! -e "$work/a1b2.txt.txt"
check "the second run wrote b2.txt" cmp -s <("$reference" 10) "$work/b2.txt"

truncate -s 5 "$work/b2.txt"
ask_and_type "" Return || fail "GTK's chooser did not take the offered name"
close_the_end_box || fail "no end box after the third run"
check "the offer confirmed as it stood wrote the previous file again" cmp -s <("$reference" 10) "$work/b2.txt"

ask_and_type "" Escape || fail "Escape did not close GTK's chooser"
sleep 0.5
check "Escape cancelled: no box, nothing new" bash -c "! xdotool search --onlyvisible --name '^kombinace\$' > /dev/null && [ \$(ls '$work' | grep -c txt) -eq 2 ]"
close_idle_window "$pid" "$main" || fail "the window did not close"
wait "$pid" || true
pid=
summary
