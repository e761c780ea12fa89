# Sourced by the checks that drive the window's runs: the programs they are
# given, how the program ended and what a run left. They read pid (the
# program), reference (reference-lines) and cli (kombinace-cli).

# take_the_programs KOMBINACE REFERENCE_LINES KOMBINACE_CLI FAULT_INJECTION: the
# programs a check is given, as full paths: program, reference, cli and the fault module.
take_the_programs() {
    program=$(realpath "$1")
    reference=$(realpath "$2")
    cli=$(realpath "$3")
    KOMBINACE_FAULT_INJECTION=$(realpath "$4")
}

# ended_with STATUS: the program ends within 30 s with STATUS; pid is cleared.
ended_with() {
    local code=0
    for _ in $(seq 600); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "still running" >&2
        return 1
    fi
    wait "$pid" || code=$?
    pid=
    [ "$code" -eq "$1" ] || { echo "ended with $code" >&2; return 1; }
}

# whole_lines_of LENGTH FILE: FILE is a beginning of the output of LENGTH that ends with a line's end.
whole_lines_of() {
    local size
    size=$(stat -c %s "$2")
    [ "$size" -gt 0 ] && [ "$(tail -c 1 "$2" | od -An -tx1 | tr -d ' ')" = 0a ] &&
        cmp -s -n "$size" <("$reference" "$1") "$2"
}

# completes STDERR LENGTH FILE: the command that standard error printed, run from
# another folder, completes FILE as the output of LENGTH.
completes() {
    local printed
    printed=$(sed -n 's/^kombinace: Dokončíte ho příkazem: //p' "$1")
    [ -n "$printed" ] && (cd / && PATH="$(dirname "$cli"):$PATH" bash -c "$printed" > /dev/null 2>&1) &&
        "$reference" "$2" | cmp -s - "$3"
}

said_interrupted() { grep -q '^kombinace: Přerušeno' "$1"; }

# held_still: the program has stopped itself (a SIGSTOP fault), every thread
# of it, within 30 s.
held_still() {
    for _ in $(seq 600); do
        [ "$(ps -o state= -p "$pid" 2> /dev/null)" = T ] && every_thread_stopped "$pid" && return 0
        sleep 0.05
    done
    echo "the program did not stop at the fault" >&2
    return 1
}
