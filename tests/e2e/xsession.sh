# Sourced: starts a private X server with a window manager for driving the real program.
# Sets DISPLAY; stop_x_session ends both.

start_x_session() {
    local displayfile
    displayfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$displayfile" 2> /dev/null &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$displayfile")"
    export DISPLAY
    rm -f "$displayfile"
    openbox > /dev/null 2>&1 &
    WM_PID=$!
    sleep 0.5
}

stop_x_session() {
    kill "$WM_PID" "$XVFB_PID" 2> /dev/null || true
    wait "$WM_PID" "$XVFB_PID" 2> /dev/null || true
}

# wait_for_window NAME: prints the id of the first visible window with that
# name, waiting up to 30 s (a sanitized program on a loaded machine can take
# more than 10 s to map a box).
wait_for_window() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    echo "no window named '$1' appeared" >&2
    return 1
}

# window_shown NAME [ID]: whether a window of that name (that one, given an id) is shown.
window_shown() {
    if [ $# -eq 1 ]; then
        xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1
    else
        xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | grep -qx "$2"
    fi
}

# wait_until_gone NAME [ID] [TENTHS]: waits up to TENTHS tenths of a second
# (default 50) while such a window is shown; false when it still is.
wait_until_gone() {
    for _ in $(seq $((${3:-50} * 2))); do
        window_shown "$1" ${2:+"$2"} || return 0
        sleep 0.05
    done
    ! window_shown "$1" ${2:+"$2"}
}

# start_kombinace PROGRAM RUNTIME_DIR: starts the program, waits for its window
# and activates it. Sets KOMBINACE_PID and KOMBINACE_WINDOW.
start_kombinace() {
    LANG=C.UTF-8 XDG_RUNTIME_DIR="$2" "$1" &
    KOMBINACE_PID=$!
    KOMBINACE_WINDOW=$(wait_for_window "Generátor kombinací")
    xdotool windowactivate --sync "$KOMBINACE_WINDOW" > /dev/null 2>&1 || true
    sleep 0.3
}

# type_a_run WINDOW LENGTH FILE: starts a run of LENGTH into FILE (a name in the program's
# folder) as a person would: Alt+D, the length, Alt+G, the name in the save dialog, Enter.
# False when the dialog does not open or the file does not pass 20 MB.
type_a_run() {
    xdotool windowactivate --sync "$1" > /dev/null 2>&1 || true
    xdotool key alt+d ctrl+a
    xdotool type --delay 40 "$2"
    xdotool key alt+g
    wait_for_window "Kam to mám naklopit" > /dev/null || return 1
    xdotool type --delay 40 "$(basename "$3")"
    xdotool key Return
    for _ in $(seq 600); do
        [ "$(stat -c %s "$3" 2> /dev/null || echo 0)" -gt 20000000 ] && return 0
        sleep 0.05
    done
    return 1
}

# close_idle_window PID WINDOW: closes an idle window with Alt+F4 as a person
# would and waits for its program to end. A busy machine may drop the key or
# give the focus back late: while the window is still shown, the key is pressed
# again; once it is gone, the program gets 60 s to end (the sanitizers' exit
# checks take a while, and a check's slow disk makes Qt's own sync of its
# settings at the end wait too). Returns 1 when the program is still running after that.
close_idle_window() {
    for _ in $(seq 5); do
        window_shown "Generátor kombinací" "$2" || break
        xdotool windowactivate --sync "$2" > /dev/null 2>&1 || true
        sleep 0.2
        xdotool key alt+F4
        wait_until_gone "Generátor kombinací" "$2" 30 && break
    done
    for _ in $(seq 1200); do
        kill -0 "$1" 2> /dev/null || return 0
        sleep 0.05
    done
    return 1
}
