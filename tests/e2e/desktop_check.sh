#!/usr/bin/env bash
# What a screen reader, the keyboard and the desktop get from the window, on a
# session bus of this script's own (ownsession.sh): the names,
# roles and relations read through AT-SPI; Alt+D and Alt+G; the text of the
# last seconds while the disk takes the data; the launcher entry's progress on
# the session bus; and the urgency hint of a run that ended while another
# window was active.
# Usage: desktop_check.sh KOMBINACE REFERENCE_LINES FAULT_INJECTION
set -euo pipefail
program=$1
reference=$2
KOMBINACE_FAULT_INJECTION=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/xsession.sh"
source "$here/../common/checks.sh"

# Debian's pyatspi belongs to the system's Python, whatever python3 comes first on PATH.
/usr/bin/python3 -c 'import pyatspi' || { echo "FAIL: python3-pyatspi is missing"; exit 1; }
tree() { /usr/bin/python3 "$here/accessible_tree.py" "$@"; }

# On the disk: its run of 24 writes 592 MB. The work folder has a parent of
# its own, which other programs change during a run.
top=$(mktemp -d)
work=$top/work
mkdir -m 700 "$work"
pid=
bus=
monitor=
other=
others_writing=
end_the_program() { kill $pid $other $others_writing 2> /dev/null || true; }
stop_at_first_failure=end_the_program
portal=
trap 'kill $pid $other $monitor $bus $portal $others_writing 2> /dev/null || true; stop_x_session; remove_folder "$top"' EXIT
cd "$work"

start_x_session
/usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
bus=$!
dbus-monitor --session "type='signal',interface='com.canonical.Unity.LauncherEntry'" > launcher.log 2> /dev/null &
monitor=$!
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" > notifications.log 2> /dev/null &
monitor="$monitor $!"
# The desktop's portal, as a stand-in that records what the window asks of it.
/usr/bin/python3 "$here/inhibit_portal.py" inhibit.log &
portal=$!
for _ in $(seq 600); do grep -q ready inhibit.log 2> /dev/null && break; sleep 0.05; done
grep -q ready inhibit.log 2> /dev/null || fail "the stand-in portal did not take its name on the session bus"
sleep 0.5

# The final sync waits 5 s, as a slow disk's would: long enough to read the window meanwhile.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
faulted_env "fdatasync=5000"
LANG=C.UTF-8 XDG_RUNTIME_DIR="$work" "${faulted[@]}" "$program" &
pid=$!
main=$(wait_for_window "Generátor kombinací")
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 0.5

# Another program's window, for later.
xev > /dev/null 2>&1 &
other=$!
otherwindow=$(wait_for_window "Event Tester")
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 0.3

tree window || fail "the window as a screen reader reads it"
pass

# Alt+D moves to the length box from the button; Alt+G presses "Generuj".
xdotool key Tab
[ "$(tree focus)" = "push button|Generuj" ] || fail "Tab did not move to the button: $(tree focus)"
xdotool key alt+d
[ "$(tree focus)" = "spin button|Délka kombinací:" ] || fail "Alt+D did not move to the length box: $(tree focus)"
pass
# run_into LENGTH NAME: types the length into the box that has the focus, and
# Alt+G writes it into the file NAME of the work folder.
run_into() {
    xdotool type --delay 40 "$1"
    xdotool key alt+g
    dialog=$(wait_for_window "Kam to mám naklopit") || fail "Alt+G did not open the save dialog"
    sleep 0.3
    xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
    xdotool type --delay 40 "$work/$2"
    xdotool key Return
}
run_into 16 out16.txt

# While the disk takes the data, the window stays live: its label says what it
# waits for and its bar is full.
read -r value maximum < <(tree label "Čekám, až disk uloží zapsaná data…" 20) || fail "no text for the final sync"
[ "${value:-0}" -eq "${maximum:--1}" ] || fail "the bar shows $value of $maximum during the final sync"
pass

# Another window takes the focus before the run ends: the window asks to be looked at, and a
# notification of the desktop says that the run has ended.
xdotool windowactivate --sync "$otherwindow" > /dev/null 2>&1 || true
for _ in $(seq 600); do
    grep -q 'member=Notify' notifications.log && break
    sleep 0.1
done
grep -q 'member=Notify' notifications.log && grep -q 'string "Dogenerováno!"' notifications.log ||
    fail "no notification of the desktop at the end of the run: $(cat notifications.log)"
pass
sleep 0.3
xprop -id "$main" _NET_WM_STATE WM_HINTS | grep -q "DEMANDS_ATTENTION\|urgent" || fail "no urgency hint after a run that ended in the background: $(xprop -id "$main" _NET_WM_STATE WM_HINTS)"
pass
# No box opens to take the keyboard from the program the user went on with.
! window_shown kombinace || fail "a box opened at the end of the run while another program had the focus"
[ "$(xdotool getactivewindow 2> /dev/null)" = "$otherwindow" ] ||
    fail "the end of the run took the focus from the other program (active: $(xdotool getactivewindow getwindowname 2> /dev/null))"
pass
# Back in the window, the box shows with the keyboard.
xdotool windowactivate "$main" > /dev/null 2>&1 || true
box=$(wait_for_window "kombinace") || fail "no information box once the window was active again"
for _ in $(seq 50); do
    [ "$(xdotool getactivewindow 2> /dev/null)" = "$box" ] && break
    sleep 0.1
done
[ "$(xdotool getactivewindow 2> /dev/null)" = "$box" ] ||
    fail "the box did not come to the front when the window was active again (active: $(xdotool getactivewindow getwindowname 2> /dev/null))"
pass
"$reference" 16 | cmp -s - out16.txt || fail "out16.txt differs from the expected lines"
pass
xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
sleep 0.2
xdotool key Return
wait_until_gone kombinace || true
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 0.3
! xprop -id "$main" _NET_WM_STATE WM_HINTS | grep -q "DEMANDS_ATTENTION\|urgent" || fail "the urgency hint stayed once the window was active"
pass

# Each run asked the session to wait for it while it wrote (logout and suspend, with its reason), and let it go.
inhibits=$(grep -c '^Inhibit flags=5 reason=Generátor kombinací zapisuje soubor; kdyby teď skončil, soubor by nebyl úplný\.' inhibit.log || true)
closes=$(grep -c '^Close ' inhibit.log || true)
[ "$inhibits" -ge 1 ] && [ "$closes" -eq "$inhibits" ] ||
    fail "the session was not asked to wait during each run and let go after it: $(cat inhibit.log)"
pass

# The launcher entry: progress shown during the run, urgent at its end, progress hidden after it.
tr -s ' \n' ' ' < launcher.log > launcher.flat
for expected in 'member=Update' 'string "application://kombinace.desktop"' \
    'string "progress-visible" variant boolean true' 'string "progress" variant double 1' \
    'string "urgent" variant boolean true' 'string "progress-visible" variant boolean false'; do
    grep -qF "$expected" launcher.flat || fail "no launcher-entry signal with '$expected'"
done
pass

kill "$other" 2> /dev/null || true
code=0
# Qt syncs the save dialog's history as the program ends, which waits 5 s here too.
close_idle_window "$pid" "$main" || fail "the program did not end when its window was closed"
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code"
pass

# During a run the window tells a screen reader of its progress at a rate it
# can follow: at most a few events a second (the bar by whole percents, the
# label a few times a second), however fast the run goes, and nothing of what
# other programs change meanwhile beside the file and in the folder around it.
faulted_env "write=20"
LANG=C.UTF-8 XDG_RUNTIME_DIR="$work" "${faulted[@]}" "$program" &
pid=$!
main=$(wait_for_window "Generátor kombinací") || fail "the window did not open for the run of 24"
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 0.5
run_into 24 out24.txt
for _ in $(seq 200); do
    [ -f out24.txt ] && [ "$(stat -c %s out24.txt)" -gt 10000000 ] && break
    sleep 0.05
done
while :; do
    mkdir -p "$top/beside" "$work/beside"
    touch "$top/beside.txt" "$work/beside.txt"
    sleep 0.05
    rm -rf "$top/beside" "$work/beside" "$top/beside.txt" "$work/beside.txt"
    sleep 0.05
done &
others_writing=$!
tree events 5 > events.txt || fail "the window's events could not be counted"
kill "$others_writing"
wait "$others_writing" 2> /dev/null || true
others_writing=
events=$(head -n 1 events.txt)
[ "$(stat -c %s out24.txt)" -lt 609645882 ] || fail "the run of 24 ended before its events were counted"
echo "accessibility events during a run: $events in 5 s:"; tail -n +2 events.txt
[ "${events:-999}" -le 25 ] || fail "the window sent $events accessibility events in 5 s of a run (above)"
pass
kill "$pid" 2> /dev/null || true
wait "$pid" 2> /dev/null || true
pid=

# A portal that refuses to hold the session (its backend inhibits only idleness,
# as xdg-desktop-portal-gtk without GNOME Shell) is followed by GNOME's session
# manager, which then holds it during the run and lets it go after.
kill $portal 2> /dev/null || true
wait $portal 2> /dev/null || true
/usr/bin/python3 "$here/inhibit_portal.py" refusing.log refusing &
portal=$!
/usr/bin/python3 "$here/inhibit_portal.py" gnome.log gnome &
portal="$portal $!"
for _ in $(seq 600); do grep -q ready refusing.log 2> /dev/null && grep -q ready gnome.log 2> /dev/null && break; sleep 0.05; done
faulted_env "fdatasync=2000"
LANG=C.UTF-8 XDG_RUNTIME_DIR="$work" "${faulted[@]}" "$program" &
pid=$!
main=$(wait_for_window "Generátor kombinací") || fail "the window did not open beside a refusing portal"
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 0.5
run_into 12 out12.txt
box=$(wait_for_window "kombinace") || fail "no end box after the run beside a refusing portal"
xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
sleep 0.2
xdotool key Return
wait_until_gone kombinace || true
"$reference" 12 | cmp -s - out12.txt || fail "out12.txt differs from the expected lines"
grep -q '^Response 2 ' refusing.log || fail "the stand-in portal was not asked, or did not refuse: $(cat refusing.log)"
for _ in $(seq 100); do grep -q '^Uninhibit cookie=1$' gnome.log && break; sleep 0.05; done
grep -q '^Inhibit flags=5 reason=Generátor kombinací zapisuje soubor' gnome.log && grep -q '^Uninhibit cookie=1$' gnome.log ||
    fail "after the portal's refusal the session manager did not hold the session during the run: $(cat gnome.log)"
pass
close_idle_window "$pid" "$main" || fail "the program did not end when its window was closed after the refused portal"
wait "$pid" 2> /dev/null || true
pid=

# Without a session bus the window sends nothing and runs as before.
DBUS_SESSION_BUS_ADDRESS= LANG=C.UTF-8 XDG_RUNTIME_DIR="$work" "$program" &
pid=$!
main=$(wait_for_window "Generátor kombinací") || fail "the window did not open without a session bus"
kill -0 "$pid" || fail "the program ended without a session bus"
kill "$pid"
wait "$pid" 2> /dev/null || true
pid=
pass

summary
