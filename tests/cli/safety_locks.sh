#!/usr/bin/env bash
# Locks on every path: standard output that is a file, a file appended to, the
# parts of a set not reached yet; more parts than open files are refused before any is made.
# Usage: safety_locks.sh KOMBINACE_CLI REFERENCE_LINES (the fault-injection module in KOMBINACE_FAULT_INJECTION)
source "$(dirname "$0")/common.sh"

# --- Locks on every path ------------------------------------------------------
# start_held_stdout FILE HOW ARGS...: the program writing ARGS into standard
# output, FILE replaced or appended to (HOW), held still once FILE holds bytes.
start_held_stdout() {
    local file=$1 how=$2
    shift 2
    if [ "$how" = append ]; then "$cli" "$@" >> "$file" 2> /dev/null & else "$cli" "$@" > "$file" 2> /dev/null & fi
    writer=$!
    wait_for has_bytes "$file"
    hold_still "$writer"
}
f="$work/stdout.txt"
start_held_stdout "$f" replace 24
cp "$f" "$work/before"
kc 20 "$f" > /dev/null 2> "$work/err"
check "standard output that is a file is locked: a second run naming it is refused" grep -q "jiný běh kombinace" "$work/err"
check "the refused run left the file as it was" cmp -s "$work/before" "$f"
finish_held
check "the run into standard output completes" [ $? -eq 0 ]
check "its file is exact" exact 24 "$f"
kc 20 "$f" 2> /dev/null
check "its lock ends with it" exact 20 "$f"

f="$work/named.txt"
start_held "$f" 24 "$f" 2> /dev/null
cp "$f" "$work/before"
kc 20 >> "$f" 2> "$work/err"
check "a run appending to a file that another run writes is refused" grep -q "jiný běh kombinace" "$work/err"
check "the appending run left the file as it was" cmp -s "$work/before" "$f"
finish_held
check "the named run completes exact" exact 24 "$f"

mkdir "$work/split"
f="$work/split/s.txt"
start_held "$work/split/s.001.txt" --split 100K 20 "$f" 2> /dev/null
blocks_before=$(stat -c %b "$work/split/s.200.txt")
kc 8 "$work/split/s.200.txt" > /dev/null 2> "$work/err"
check "a part set aside but not reached yet is locked" grep -q "jiný běh kombinace" "$work/err"
check "the refused run kept that part's reservation" [ "$(stat -c %b "$work/split/s.200.txt")" -eq "$blocks_before" ]
kc --resume --split 100K 20 "$f" > /dev/null 2> "$work/err"
check "a resume of a set being written is refused" grep -q "jiný běh kombinace" "$work/err"
finish_held
check "the split run completes" [ $? -eq 0 ]
check "the split set is exact" exact --split 100K 20 "$f"
rm -rf "$work/split"

# A set has more parts than the process may hold open: refused before any
# part is made; a single file needs no more than the standard streams beside it.
mkdir "$work/many"
(ulimit -n 64; "$cli" --split 1K 16 "$work/many/m.txt") > /dev/null 2> "$work/err"
check "more parts than open files: exit 1 (got $?)" [ $? -eq 1 ]
check "more parts than open files: said, with ulimit -n" grep -q "dílů, program ale smí mít otevřených jen .*ulimit -n" "$work/err"
check "more parts than open files: no part is made" [ -z "$(ls "$work/many")" ]
# (Six: the sanitizers' runtime takes two of its own.)
(ulimit -n 6; "$cli" 12 "$work/many/one.txt") > /dev/null 2>&1
check "a single file with six descriptors" exact 12 "$work/many/one.txt"
rm -rf "$work/many"
summary
