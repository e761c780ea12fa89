#!/usr/bin/env bash
# Two runs that start together on one new name: each run that succeeds leaves
# the whole output where the name is, and the other is refused or replaces it as a whole.
# Usage: safety_races.sh KOMBINACE_CLI REFERENCE_LINES (the fault-injection module in KOMBINACE_FAULT_INJECTION)
source "$(dirname "$0")/common.sh"

# --- Two runs on a new name -------------------------------------------------
# A creates the file and waits before its lock; B finds the file A made, takes
# its lock and writes its replacement. A is refused and must leave the file
# to B, which puts its output where the name is. (A waits 3 s: B has its lock
# by then also when it starts slowly, on a busy machine under a sanitizer.)
f="$work/race1.txt"
with_faults flock=3000 "$cli" 12 "$f" > /dev/null 2> "$work/err-a" &
a=$!
wait_for test -e "$f"
# B's writes are slowed so that it still holds the file when A's lock comes, however fast the build.
faulted_env write=50
(exec "${faulted[@]}" "$cli" 22 "$f" > /dev/null 2> "$work/err-b") &
b=$!
wait_for replacement_has_bytes "$work/race1.txt"
hold_still "$b"
wait "$a"
check "a run whose lock came second is refused" grep -q "jiný běh kombinace" "$work/err-a"
kill -CONT "$b"
wait "$b"
check "the run that won the lock completes" [ $? -eq 0 ]
check "the refused run removed nothing: the winner's file is where its name is" exact 22 "$f"

# The same, with B done before A's lock comes (3 s later: B is small, even on a
# busy machine): A's file is B's now, an existing file, which A replaces as a
# whole rather than writes over.
f="$work/race3.txt"
with_faults flock=3000,write=20 "$cli" 20 "$f" > /dev/null 2> "$work/err-a" &
a=$!
wait_for test -e "$f"
"$cli" 16 "$f" > /dev/null 2> "$work/err-b"
check "the run that came second and ended first completes" [ $? -eq 0 ]
check "the run that locked last writes a replacement" wait_for replacement_has_bytes "$work/race3.txt"
check "meanwhile the other run's file stays whole" cmp -s "$f" <("$reference" 16)
wait "$a"
check "the run that locked last completes" [ $? -eq 0 ]
check "the run that locked last replaced the whole file" exact 20 "$f"

# A creates and locks the file, then is refused (no quota); B opened the file
# before A removed it and takes the lock after: B must write a file its name reaches.
f="$work/race2.txt"
with_faults fallocate=300+EDQUOT "$cli" 16 "$f" > /dev/null 2> "$work/err-a" &
a=$!
wait_for test -e "$f"
with_faults flock=1200 "$cli" 16 "$f" > /dev/null 2> "$work/err-b" &
b=$!
wait "$a"
check "the first run is refused for lack of quota" grep -q "Disk Full" "$work/err-a"
wait "$b"
check "the second run completes" [ $? -eq 0 ]
check "the second run's file is where its name is" exact 16 "$f"

# The same race as it comes, many times over, on tmpfs.
shm=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d -p "$work")
broken=0
for round in $(seq 300); do
    f="$shm/round.txt"
    rm -f "$f"
    "$cli" 10 "$f" > /dev/null 2> "$shm/err-a" &
    a=$!
    "$cli" 10 "$f" > /dev/null 2> "$shm/err-b" &
    b=$!
    wait "$a"
    code_a=$?
    wait "$b"
    code_b=$?
    for pair in "$code_a:a" "$code_b:b"; do
        code=${pair%%:*}
        if [ "$code" -ne 0 ] && ! grep -q "jiný běh kombinace" "$shm/err-${pair##*:}"; then broken=$((broken + 1)); fi
    done
    if { [ "$code_a" -eq 0 ] || [ "$code_b" -eq 0 ]; } && ! exact 10 "$f"; then
        broken=$((broken + 1))
        echo "round $round: exits $code_a and $code_b, and the file is not the output" >&2
    fi
done
check "300 rounds of two runs on one new name: a file of every run that succeeded (broken: $broken)" [ "$broken" -eq 0 ]
rm -rf "$shm"
summary
