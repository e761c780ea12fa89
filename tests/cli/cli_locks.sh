#!/usr/bin/env bash
# One writer per file, a device shared by all, and a sync that fails.
# Usage: cli_locks.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
source "$(dirname "$0")/common.sh"

# writes_to_null PID: the process has opened /dev/null as its output.
writes_to_null() {
    local fd
    for fd in /proc/"$1"/fd/*; do
        [ "${fd##*/}" -gt 2 ] && [ "$(readlink "$fd")" = /dev/null ] && return 0
    done
    return 1
}

if native; then
    # One writer per file: while a run writes (held still by SIGSTOP), a
    # second run, a resume and a check of its file are refused at once.
    shm=$(mktemp -d -p "$work")
    held="$shm/held.txt"
    start_held "$held" --last 49999999 28 "$held" 2> /dev/null
    cp "$held" "$work/held.before"
    expect_failure "a second run on a file being written" 1 "jiný běh kombinace" 28 "$held"
    expect_failure "a resume of a file being written" 1 "jiný běh kombinace" --resume --last 49999999 28 "$held"
    expect_failure "a check of a file being written" 1 "právě zapisuje" --check --last 49999999 28 "$held"
    check "the refused runs left the file being written as it was" cmp -s "$work/held.before" "$held"
    kill -CONT "$writer"
    wait "$writer"
    check "the first run still completes" [ $? -eq 0 ]
    kc --check --last 49999999 28 "$held" > /dev/null 2>&1
    check "the first run's file is exact" [ $? -eq 0 ]
    rm -rf "$shm" "$work/held.before"
    # A device is no file of one run: a second run into /dev/null while the
    # first one writes there is not refused.
    "$cli" 30 /dev/null 2> /dev/null &
    writer=$!
    wait_for writes_to_null "$writer"
    hold_still "$writer"
    kc 12 /dev/null > /dev/null 2> "$work/err"
    check "a second run into /dev/null while another writes it" [ $? -eq 0 ]
    kill -KILL "$writer"
    wait "$writer" 2> /dev/null

    # "Dogenerováno!" and exit 0 come only once the data is on the disk: a
    # sync that fails is a failed run (the fault module makes fdatasync fail).
    if [ -n "${KOMBINACE_FAULT_INJECTION:-}" ]; then
        with_faults fdatasync=EIO "$cli" 12 "$work/unsynced.txt" > /dev/null 2> "$work/err"
        check "a failing sync: exit 1" [ $? -eq 1 ]
        check "a sync that fails with EIO is an I/O error" grep -q "^kombinace-cli: I/O error" "$work/err"
        check "a failing sync: no Dogenerováno!" not grep -q 'Dogenerováno!' "$work/err"
        "$reference" 12 | head -c 20000 > "$work/unsynced.txt"
        with_faults fdatasync=EIO "$cli" --resume 12 "$work/unsynced.txt" > /dev/null 2> "$work/err"
        check "a failing sync of a resumed file: exit 1" [ $? -eq 1 ]
        check "a failing sync of a resumed file: no Dogenerováno!" not grep -q 'Dogenerováno!' "$work/err"
    fi
else
    skipped "the locks are checked by wine_checks.sh there"
fi

summary
