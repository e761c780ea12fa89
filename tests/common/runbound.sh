# Sourced by a check that runs the program: every run of it by this check that
# lasts longer than KOMBINACE_RUN_BOUND seconds (240, far beyond the slowest
# run on a busy 2-core machine) hangs. It is named with its arguments and
# killed, and the check fails there instead of in ctest's timeout, which names
# no run.
#   bound_runs ON_HANG  watches the runs of kombinace and kombinace-cli (native
#                       or under Wine) that descend from this shell; for each
#                       one that hangs, ON_HANG is called with the sentence
#                       that names it, after the run has been killed.
run_bound=${KOMBINACE_RUN_BOUND:-240}

# descends_from PID ANCESTOR: PID is ANCESTOR or one of its descendants.
descends_from() {
    local process=$1
    while [ -n "$process" ] && [ "$process" -gt 1 ]; do
        [ "$process" = "$2" ] && return 0
        process=$(awk '/^PPid:/ { print $2 }' "/proc/$process/status" 2> /dev/null)
    done
    return 1
}

# program_runs_longer_than SECONDS ANCESTOR: the runs of the program under
# ANCESTOR that have lasted longer, a line each: the process and its arguments.
program_runs_longer_than() {
    local process first
    for process in $(pgrep -f -- 'kombinace'); do
        first=$(head -z -n 1 "/proc/$process/cmdline" 2> /dev/null | tr -d '\0')
        case $first in
            */kombinace | */kombinace-cli | kombinace | kombinace-cli) ;;
            *.exe) case ${first##*[\\/]} in kombinace.exe | kombinace-cli.exe) ;; *) continue ;; esac ;;
            *) continue ;;
        esac
        [ "$(ps -o etimes= -p "$process" 2> /dev/null | tr -d ' ')" -gt "$1" ] 2> /dev/null || continue
        descends_from "$process" "$2" || continue
        echo "$process $(tr '\0' ' ' < "/proc/$process/cmdline" 2> /dev/null)"
    done
}

bound_runs() {
    local on_hang=$1 watched=$$ fifo
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/kombinace-bound.XXXXXX")
    mkfifo "$fifo" || return 1
    (
        # It waits with read on a FIFO of its own, not sleep, so that it
        # leaves no child behind, and ends within a second of the check
        # (ctest waits for whatever holds the check's output open).
        set +e +o pipefail
        exec 3<> "$fifo"
        rm -f "$fifo"
        while kill -0 "$watched" 2> /dev/null; do
            read -r -t 1 <&3
            while read -r process args; do
                [ -n "$process" ] || continue
                kill -9 "$process" 2> /dev/null
                "$on_hang" "a run did not end within $run_bound s (killed): $args" 2>&4
            done < <(program_runs_longer_than "$run_bound" "$watched")
        done
    ) 4>&2 > /dev/null 2>&1 &
    run_bound_watcher=$!
    disown "$run_bound_watcher"
}

# An ON_HANG for checks that stop at their first failure: the check ends
# there, through its own cleanup.
hang_ends_the_check() {
    echo "FAIL: $1" >&2
    kill -TERM "$$"
}
