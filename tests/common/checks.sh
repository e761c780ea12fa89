# Sourced by every shell check: counts what passed and failed and ends with the
# summary line.
#   pass                 one more check passed
#   fail TEXT...         one failed: prints FAIL: TEXT
#   check NAME COMMAND…  passes when COMMAND succeeds, else fails NAME
#   summary              prints "N passed, N failed"; true when none failed
#   wait_for COMMAND…    polls COMMAND for up to 20 s; has_bytes FILE: FILE is not empty
#   hold_still PID       stops PID and waits until every thread of it has stopped
#   hold_group_still PGID  the same for every process of a process group
#   with_faults SPEC COMMAND…  COMMAND with the calls of SPEC failing or waiting
#                        (tests/cli/faultinjection.cpp, at $KOMBINACE_FAULT_INJECTION)
# A script may define on_failure to print what helps to understand a failure.
# A script that cannot go on after a failure (a window left in an unknown
# state, say) sets stop_at_first_failure to a command: the first failure runs
# it and ends the script with 1.
passed=0
failed=0
stop_at_first_failure=
pass() { passed=$((passed + 1)); }
fail() {
    failed=$((failed + 1))
    echo "FAIL: $*"
    if declare -F on_failure > /dev/null; then on_failure; fi
    if [ -n "$stop_at_first_failure" ]; then
        $stop_at_first_failure
        exit 1
    fi
}
check() { local name=$1; shift; if "$@"; then pass; else fail "$name"; fi; }
summary() {
    if declare -F before_summary > /dev/null; then before_summary; fi
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# wait_for CONDITION...: polls CONDITION for up to 20 s; false when it never held.
wait_for() {
    for _ in $(seq 2000); do
        "$@" && return 0
        sleep 0.01
    done
    return 1
}
has_bytes() { [ -s "$1" ]; }

# every_thread_stopped PID...: each thread of each PID is stopped (T, or t
# under a tracer) or gone. A process that SIGSTOP was sent to may still have a
# thread inside a write until then: only after it can nothing of it land.
every_thread_stopped() {
    local process stat state
    for process in "$@"; do
        for stat in /proc/"$process"/task/*/stat; do
            state=$(sed -n 's/^.*) \(.\).*$/\1/p' "$stat" 2> /dev/null) || continue
            case $state in T | t | Z | X | '') ;; *) return 1 ;; esac
        done
    done
}
# hold_still PID: sends PID SIGSTOP and returns once every thread of it has
# stopped; false, and said, when that does not happen within 20 s.
hold_still() {
    kill -STOP "$1" 2> /dev/null || return 1
    wait_for every_thread_stopped "$1" && return 0
    echo "process $1 did not stop within 20 s" >&2
    return 1
}
# hold_group_still PGID: the same for every process of a process group.
hold_group_still() {
    kill -STOP -- "-$1" 2> /dev/null || return 1
    # shellcheck disable=SC2046
    wait_for every_thread_stopped $(pgrep -g "$1") && return 0
    echo "process group $1 did not stop within 20 s" >&2
    return 1
}

# The fault-injection module is preloaded ahead of the sanitizers' runtime.
# faulted_env SPEC: sets the array faulted to the command words that run a
# program with SPEC's faults (env, so that the program keeps the process id).
faulted_env() {
    faulted=(env LD_PRELOAD="${KOMBINACE_FAULT_INJECTION:-}" KOMBINACE_FAULTS="$1"
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}
with_faults() {
    local spec=$1
    shift
    faulted_env "$spec"
    "${faulted[@]}" "$@"
}

# signal_held GROUP SIGNAL [FILE]: once FILE holds bytes (when given), holds the
# process group still, sends it SIGNAL and lets it go on, so that the signal
# always comes before the end of a run however fast the machine is.
signal_held() {
    if [ -n "${3:-}" ]; then
        for _ in $(seq 4000); do
            [ -s "$3" ] && break
            sleep 0.005
        done
    fi
    kill -STOP -- "-$1"
    kill "-$2" -- "-$1"
    kill -CONT -- "-$1"
}
