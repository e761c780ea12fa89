# Sourced: a headless sway session for driving the real program under Wayland.
# sway refuses to run as root, so it runs as a user made for the check (and
# removed again by stop_sway); the programs of the check connect to its socket
# as root. start_sway sets WAYLAND_DISPLAY (a full path), SWAYSOCK and a
# runtime folder of root's own in XDG_RUNTIME_DIR.

start_sway() {
    SWAY_USER="kwl$$"
    useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$SWAY_USER"
    SWAY_RUNTIME=$(mktemp -d)
    chown "$SWAY_USER:" "$SWAY_RUNTIME"
    chmod 700 "$SWAY_RUNTIME"
    SWAY_CONFIG=$(mktemp)
    printf 'output HEADLESS-1 resolution 1280x900 scale %s\ndefault_border normal\nfocus_follows_mouse no\n' \
        "${1:-1}" > "$SWAY_CONFIG"
    chmod 644 "$SWAY_CONFIG"
    (cd / && exec runuser -u "$SWAY_USER" -- env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$SWAY_RUNTIME" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$SWAY_CONFIG") \
        > "$SWAY_RUNTIME.log" 2>&1 &
    SWAY_PID=$!
    for _ in $(seq 200); do
        [ -S "$SWAY_RUNTIME/wayland-1" ] && ls "$SWAY_RUNTIME"/sway-ipc.*.sock > /dev/null 2>&1 && break
        sleep 0.05
    done
    export WAYLAND_DISPLAY="$SWAY_RUNTIME/wayland-1"
    SWAYSOCK=$(ls "$SWAY_RUNTIME"/sway-ipc.*.sock 2> /dev/null | head -n 1)
    export SWAYSOCK
    ROOT_RUNTIME=$(mktemp -d)
    export XDG_RUNTIME_DIR="$ROOT_RUNTIME"
    # A headless sway has no keyboard until a virtual one connects: one stays for the whole check.
    wtype -s 3000000 &
    KEYBOARD_PID=$!
    for _ in $(seq 100); do
        swaymsg -t get_inputs 2> /dev/null | grep -q '"type": "keyboard"' && break
        sleep 0.05
    done
}

stop_sway() {
    kill "$KEYBOARD_PID" 2> /dev/null || true
    [ -n "${SWAY_PID:-}" ] && kill "$SWAY_PID" 2> /dev/null || true
    [ -n "${SWAY_USER:-}" ] && pkill -KILL -u "$SWAY_USER" 2> /dev/null || true
    wait "$KEYBOARD_PID" "$SWAY_PID" 2> /dev/null || true
    [ -n "${SWAY_USER:-}" ] && userdel "$SWAY_USER" 2> /dev/null || true
    rm -rf "${SWAY_RUNTIME:-/nonexistent}" "${SWAY_RUNTIME:-/nonexistent}.log" "${SWAY_CONFIG:-/nonexistent}" \
        "${ROOT_RUNTIME:-/nonexistent}"
}

# kill_sway: the compositor dies (runuser, its parent, stays until it has).
kill_sway() {
    pkill -KILL -x -u "$SWAY_USER" sway
}

# sway_windows: one line for each window sway shows:
# pid, app_id, shell, focused, urgent, width x height, title (tab-separated).
sway_windows() {
    swaymsg -t get_tree 2> /dev/null | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        r = node["window_rect"]
        print("\t".join(map(str, (node["pid"], node.get("app_id"), node.get("shell"), node.get("focused"),
                                  node.get("urgent"), "%dx%d" % (r["width"], r["height"]), node.get("name")))))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}

# sway_window TITLE: the line of the window with that title; false when none is shown.
sway_window() {
    sway_windows | awk -F '\t' -v title="$1" '$7 == title { print; found = 1 } END { exit !found }'
}

# wait_for_sway_window TITLE [TENTHS]: waits up to TENTHS tenths of a second (default 300).
wait_for_sway_window() {
    for _ in $(seq $((${2:-300} * 2))); do
        sway_window "$1" > /dev/null && return 0
        sleep 0.05
    done
    echo "no window titled '$1' appeared" >&2
    return 1
}

# wait_until_no_sway_window TITLE [TENTHS]
wait_until_no_sway_window() {
    for _ in $(seq $((${2:-100} * 2))); do
        sway_window "$1" > /dev/null || return 0
        sleep 0.05
    done
    return 1
}

# sway_focused_title: the title of the window that has the keyboard.
sway_focused_title() {
    sway_windows | awk -F '\t' '$4 == "True" { print $7 }'
}

# key_chord MODIFIER KEY: presses KEY with MODIFIER held (alt d, ctrl a).
key_chord() {
    wtype -M "$1" -k "$2" -m "$1"
}

# sway_type_a_run LENGTH FILE: focuses the window and starts a run of LENGTH into FILE
# (a full path) as a person would: Alt+D, the length, Alt+G, the name in the save dialog, Enter.
sway_type_a_run() {
    swaymsg "[title=\"^Generátor kombinací\$\"] focus" > /dev/null
    sleep 0.2
    key_chord alt d
    key_chord ctrl a
    wtype "$1"
    key_chord alt g
    wait_for_sway_window "Kam to mám naklopit" || return 1
    sleep 0.3
    wtype "$2"
    wtype -k Return
}
