#!/usr/bin/env bash
# The window under GNOME's own compositor (mutter, headless, Wayland only),
# keys through mutter's RemoteDesktop service and the window read over AT-SPI:
# a run by keyboard, a run that ends while another program has the keyboard,
# a signal with the save dialog open, a logout during a run with GNOME's own
# session manager, a shutdown, and the compositor gone during a run.
# Usage (on a session bus of its own): mutter_check.sh KOMBINACE REFERENCE_LINES KOMBINACE_CLI FAULT_INJECTION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/../common/checks.sh"
source "$here/windowruns.sh"
take_the_programs "$@"
# Under the sanitizers, libwayland-client's allocations and those of a library Qt's Wayland
# plugin loads and lets go of are reported as leaks at every exit, which would end the
# program with 1: leaks are not looked for here (the X11 checks look for the program's own).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' || { echo "FAIL: python3-gi with AT-SPI is missing"; exit 1; }

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pid=
mutter_pid=
gnome_session=
helpers=()
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2> /dev/null || true
    if [ -n "$gnome_session" ]; then
        pkill -P "$gnome_session" 2> /dev/null || true
        kill "$gnome_session" 2> /dev/null || true
    fi
    for helper in "${helpers[@]}"; do kill "$helper" 2> /dev/null || true; done
    [ -n "$mutter_pid" ] && kill "$mutter_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    remove_folder "$work"
}
trap cleanup EXIT
stop_at_first_failure=true
session() { /usr/bin/python3 "$here/mutter_session.py" "$@"; }
on_failure() {
    session windows 2> /dev/null | sed 's/^/  window: /' || true
    for log in "$work"/stderr.*; do [ -s "$log" ] && sed "s|^|  $(basename "$log"): |" "$log"; done
    return 0
}

# start_accessibility: the accessibility bus that the window is read through
# (GNOME's session manager ends it with the session).
start_accessibility() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
    accessibility=$!
    helpers+=($accessibility)
}
start_accessibility
# logind (on a system bus of the check's own) as a stand-in that records what
# the window asks of it and sends PrepareForShutdown when told.
# A portal without Inhibit, as where the desktop's portal backend offers none.
/usr/bin/python3 "$here/inhibit_portal.py" "$work/portal.log" bare &
helpers+=($!)
dbus-daemon --session --nofork --address="unix:path=$work/system_bus" > /dev/null 2>&1 &
helpers+=($!)
wait_for test -S "$work/system_bus" || fail "the check's system bus did not start"
system_bus="unix:path=$work/system_bus"
mkfifo "$work/logind.in"
exec 7<> "$work/logind.in"
DBUS_SYSTEM_BUS_ADDRESS="$system_bus" /usr/bin/python3 "$here/inhibit_portal.py" "$work/logind.log" logind \
    < "$work/logind.in" &
helpers+=($!)
wait_for grep -qs ready "$work/portal.log" || fail "the stand-in portal did not take its name"
wait_for grep -qs ready "$work/logind.log" || fail "the stand-in logind did not take its name"
# GNOME's own session manager (gnome-session, without systemd), in a session
# that starts nothing of this machine's and whose one component idles until
# the check's bus goes (a process it leaves behind ends with the check); what
# the window asks of it is read off the bus.
mkdir -p "$work/gnome/share/gnome-session/sessions" "$work/gnome/share/applications" "$work/gnome/config" \
    "$work/gnome/home"
printf '[GNOME Session]\nName=kombinace check\nRequiredComponents=kombinace-check-idle;\n' \
    > "$work/gnome/share/gnome-session/sessions/kombinace-check.session"
idle='dbus-monitor --session type=signal,interface=org.kombinace.Never'
printf '[Desktop Entry]\nType=Application\nName=idle\nExec=%s\nX-GNOME-AutoRestart=false\n' "$idle" \
    > "$work/gnome/share/applications/kombinace-check-idle.desktop"
dbus-monitor --session "type='method_call',interface='org.gnome.SessionManager'" > "$work/gnome.log" 2> /dev/null &
helpers+=($!)
DBUS_SYSTEM_BUS_ADDRESS="$system_bus" XDG_DATA_DIRS="$work/gnome/share:/usr/share" XDG_CONFIG_DIRS="$work/gnome/config" \
    XDG_CONFIG_HOME="$work/gnome/home" XDG_CURRENT_DESKTOP=GNOME \
    gnome-session --builtin --session=kombinace-check > "$work/gnome-session.log" 2>&1 &
gnome_session=$!
# session_manager METHOD [ARGUMENTS…] (or an inhibitor's: on PATH given as OBJECT=PATH first)
session_manager() {
    local path=/org/gnome/SessionManager interface=org.gnome.SessionManager
    if [[ "$1" == OBJECT=* ]]; then path=${1#OBJECT=}; interface=org.gnome.SessionManager.Inhibitor; shift; fi
    gdbus call --session --dest org.gnome.SessionManager --object-path "$path" --method "$interface.$1" "${@:2}" 2> /dev/null
}
delays_let_go() { [ "$(grep -c '^Close delay' "$work/logind.log")" -ge "$1" ]; }
logout_held() { [ "$(session_manager IsInhibited 1)" = "(true,)" ]; }
logout_free() { [ "$(session_manager IsInhibited 1)" = "(false,)" ]; }
wait_for logout_free || { cat "$work/gnome-session.log"; fail "GNOME's session manager did not start"; exit 1; }
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" > "$work/notifications.log" 2> /dev/null &
helpers+=($!)
mutter --headless --wayland --no-x11 --virtual-monitor 1280x900 --wayland-display=wayland-mutter > "$work/mutter.log" 2>&1 &
mutter_pid=$!
wait_for test -S "$XDG_RUNTIME_DIR/wayland-mutter" || { cat "$work/mutter.log"; fail "mutter did not start"; exit 1; }
export WAYLAND_DISPLAY=wayland-mutter QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# window_line NAME: the line of kombinace's shown window of that name.
window_line() { session windows 2> /dev/null | awk -F '\t' -v name="$1" '$1 == name { print; found = 1 } END { exit !found }'; }
shown() { window_line "$1" > /dev/null; }
not_shown() { ! shown "$1"; }
active() { window_line "$1" | grep -q $'\tactive'; }
inactive() { window_line "$1" | grep -q $'\tinactive'; }
end_box_shown() { window_line kombinace | grep -q 'Dogenerováno!'; }
notified() { grep -q 'Dogenerováno!' "$work/notifications.log"; }
# close_the_end_box: Enter, as a person presses it once the box is there; again while it stays.
close_the_end_box() {
    for _ in $(seq 5); do
        sleep 0.5
        session keys Return
        wait_for_tenths 30 not_shown kombinace && return 0
    done
    return 1
}
wait_for_tenths() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
    return 1
}

# start_window NAME [FAULTS]: the program in $work, every write slowed by 20 ms (and FAULTS before
# that); its standard error in $work/stderr.NAME.
start_window() {
    faulted_env "${2:+$2,}write=20"
    (cd "$work" && PATH="$(dirname "$cli"):$PATH" LANG=C.UTF-8 DBUS_SYSTEM_BUS_ADDRESS="$system_bus" \
        exec "${faulted[@]}" "$program" 2> "$work/stderr.$1") &
    pid=$!
    wait_for active "Generátor kombinací"
}
# type_a_run LENGTH NAME: Alt+D, the length, Alt+G, NAME (in the program's folder) and Enter.
type_a_run() {
    session keys alt+d ctrl+a "$1" alt+g
    wait_for shown "Kam to mám naklopit" || return 1
    sleep 0.3
    session keys "$2" Return
}
# --- A run by keyboard in the active window -------------------------------------
# The run of 22 holds itself still 10 MB in, so that the user can turn to the other
# program before it ends however fast or busy the machine is.
start_window runs 'write#1@10000000=SIGSTOP' || fail "the window did not appear active under mutter"
type_a_run 16 one.txt || fail "the save dialog did not open"
check "the end box of a run in the active window shows at once" wait_for end_box_shown
check "Enter closed the end box" close_the_end_box
check "the run wrote the output of 16" cmp -s <("$reference" 16) "$work/one.txt"
check "the run asked GNOME's session manager to hold a logout and a suspend, and let them go: $(grep -c 'member=Inhibit$' "$work/gnome.log") $(grep -c 'member=Uninhibit$' "$work/gnome.log")" \
    test "$(grep -c 'member=Inhibit$' "$work/gnome.log"):$(grep -c 'member=Uninhibit$' "$work/gnome.log"):$(grep -c '^   uint32 5$' "$work/gnome.log")" = 1:1:1
check "the run asked logind to delay a shutdown or sleep and let it go: $(tr '\n' ' ' < "$work/logind.log")" \
    test "$(grep -c '^Inhibit what=shutdown:sleep mode=delay' "$work/logind.log"):$(grep -c '^Close delay' "$work/logind.log")" = 1:1

# --- The end of a run while another program has the keyboard -------------------
type_a_run 22 two.txt || fail "the second save dialog did not open"
held_still || fail "the run of 22 did not reach 10 MB"
check "GNOME's session manager holds a logout during the run" logout_held
inhibitor=$(session_manager GetInhibitors | grep -o "/org/gnome/SessionManager/[A-Za-z0-9_/]*" | head -n 1)
check "its inhibitor is kombinace's, for a logout and a suspend, with the reason: $(session_manager OBJECT="$inhibitor" GetAppId) $(session_manager OBJECT="$inhibitor" GetFlags) $(session_manager OBJECT="$inhibitor" GetReason)" \
    test "$(session_manager OBJECT="$inhibitor" GetAppId):$(session_manager OBJECT="$inhibitor" GetFlags):$(session_manager OBJECT="$inhibitor" GetReason | cut -c1-32)" = "('kombinace',):(uint32 5,):('Generátor kombinací zapisuje"
# A program started now gets the keyboard from mutter, as one the user opens does. The held
# program cannot answer over AT-SPI: foot says it is up by starting its shell, and the window's
# loss of the keyboard, queued meanwhile, is read once the run goes on (120 MB before its end).
foot --app-id otherprogram sh -c "touch '$work/foot.up'; exec sleep 600" > /dev/null 2>&1 &
other=$!
helpers+=($other)
wait_for test -e "$work/foot.up" || fail "foot did not start"
sleep 0.5
kill -CONT "$pid"
check "the other program took the keyboard during the run" wait_for inactive "Generátor kombinací"
check "a notification said Dogenerováno! when the run ended" wait_for notified
check "and GNOME's session manager no longer holds a logout" wait_for logout_free
sleep 1
check "no box opened while the user worked in the other program" not_shown kombinace
kill "$other"
check "the end box shows once the user is back in the window" wait_for end_box_shown
check "Enter closed the waiting end box" close_the_end_box
check "the run that ended unseen wrote the output of 22" cmp -s <("$reference" 22) "$work/two.txt"
# A checked file goes at once: the folder may be in memory (a tmpfs /tmp), and n = 24 is 610 MB.
rm -f "$work/two.txt"

# --- A signal with the save dialog open ------------------------------------------
session keys alt+g
wait_for shown "Kam to mám naklopit" || fail "the save dialog did not open for the signal"
kill -TERM "$pid"
check "SIGTERM with the save dialog open ends the program with 143" ended_with 143

# --- A logout during a run: GNOME's session manager waits for the run -------------
start_window logout || fail "the window did not appear again"
type_a_run 24 logout.txt || fail "the save dialog did not open"
wait_for has_bytes "$work/logout.txt" || fail "the run did not start"
wait_for logout_held || fail "the run did not hold a logout"
gnome-session-quit --logout --no-prompt > /dev/null 2>&1 &
sleep 2
check "the logout waits while the run writes" kill -0 "$gnome_session"
check "and the run goes on" kill -0 "$pid"
whole=$("$cli" --stats 24 | sed -n 's/^Přesná velikost: \([0-9]*\) B.*/\1/p')
whole_size() { [ "$(stat -c %s "$work/logout.txt")" = "$whole" ]; }
check "the run reaches its end" wait_for_tenths 900 whole_size
check "the logout goes on once the run has ended" wait_for_tenths 300 bash -c "! kill -0 $gnome_session 2> /dev/null"
wait "$gnome_session" 2> /dev/null || true
gnome_session=
check "the run the logout waited for wrote the whole output of 24" cmp -s <("$reference" 24) "$work/logout.txt"
rm -f "$work/logout.txt"
# The session's end took the accessibility bus with it; the windows after this get a new one.
kill -TERM "$pid"
check "the window then ends with SIGTERM's status" ended_with 143
kill -0 "$accessibility" 2> /dev/null || start_accessibility

# --- A shutdown during a run: logind's PrepareForShutdown stops it on a whole line -
start_window shutdown || fail "the window did not appear again"
type_a_run 24 shutdown.txt || fail "the save dialog did not open"
for _ in $(seq 600); do [ "$(stat -c %s "$work/shutdown.txt" 2> /dev/null || echo 0)" -gt 20000000 ] && break; sleep 0.05; done
echo shutdown >&7
check "a shutdown during a run ends the program as a signal to end does (143)" ended_with 143
check "standard error says Přerušeno after the shutdown's notice" said_interrupted "$work/stderr.shutdown"
check "the file ends on a whole line before the shutdown goes on" whole_lines_of 24 "$work/shutdown.txt"
check "the delay was let go as the program ended" wait_for delays_let_go 4
check "the printed command completes the file" completes "$work/stderr.shutdown" 24 "$work/shutdown.txt"
rm -f "$work/shutdown.txt"

# --- The compositor gone during a run ---------------------------------------------
start_window lost || fail "the window did not appear again"
type_a_run 24 three.txt || fail "the save dialog did not open"
for _ in $(seq 600); do [ "$(stat -c %s "$work/three.txt" 2> /dev/null || echo 0)" -gt 20000000 ] && break; sleep 0.05; done
kill -9 "$mutter_pid"
wait "$mutter_pid" 2> /dev/null || true
mutter_pid=
check "the compositor gone during a run ends the program with 129" ended_with 129
check "standard error says Přerušeno" said_interrupted "$work/stderr.lost"
check "the file ends on a whole line" whole_lines_of 24 "$work/three.txt"
check "the printed command completes the file" completes "$work/stderr.lost" 24 "$work/three.txt"

summary
