# Sourced first by every check that drives a window: what the window talks to
# is the check's own, whatever the caller's environment holds.
#   on_a_bus_of_its_own ARGS…  runs the sourcing check again, with ARGS, on a
#                      session bus of its own (session-bus.conf: it starts none
#                      of the machine's services, so no portal mounts itself in
#                      the runtime folder), unless it already runs on one. A
#                      desktop terminal's bus stays out of the check, and
#                      without any bus the window autolaunches none that would
#                      outlive the check. There every run of the program
#                      is bounded (runbound.sh): a hang ends the check, named.
#   remove_folder DIR  unmounts whatever a program mounted under DIR, then
#                      removes it; never fails, so that a check whose every
#                      assertion passed does not fail in its cleanup.
source "$(dirname "${BASH_SOURCE[0]}")/../common/runbound.sh"

on_a_bus_of_its_own() {
    if [ -n "${KOMBINACE_CHECK_BUS:-}" ] && [ "$KOMBINACE_CHECK_BUS" = "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        bound_runs hang_ends_the_check
        return 0
    fi
    exec dbus-run-session --config-file="$(dirname "${BASH_SOURCE[0]}")/session-bus.conf" -- \
        bash -c 'KOMBINACE_CHECK_BUS=$DBUS_SESSION_BUS_ADDRESS exec bash "$@"' bash "$0" "$@"
}

remove_folder() {
    local mount
    [ -n "${1:-}" ] && [ -d "$1" ] || return 0
    while read -r mount; do
        fusermount -u -z "$mount" 2> /dev/null || umount -l "$mount" 2> /dev/null || true
    done < <(awk -v top="$1" '$2 == top || index($2, top "/") == 1 { print $2 }' /proc/self/mounts | sort -r)
    rm -rf "$1" 2> /dev/null || true
}
