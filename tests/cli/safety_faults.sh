#!/usr/bin/env bash
# Writes, cuts, reservations, closes and syncs that fail, a file system that
# takes no more at 2 GiB, and signals over a stalled pipe.
# Usage: safety_faults.sh KOMBINACE_CLI REFERENCE_LINES (the fault-injection module in KOMBINACE_FAULT_INJECTION)
source "$(dirname "$0")/common.sh"

# --- Writes and cuts that fail -----------------------------------------------
f="$work/double.txt"
with_faults write@3000000=SHORT+EIO,ftruncate=EIO "$cli" 20 "$f" > /dev/null 2> "$work/err"
check "a write failure whose cut fails too: exit 1 (got $?)" [ $? -eq 1 ]
check "a double fault says the file may end inside a line" grep -q "může proto končit uprostřed řádku; --resume" "$work/err"
kc --resume 20 "$f" 2> /dev/null
check "--resume then completes that file" exact 20 "$f"
# The lines are made on a second thread where the process may use two
# processors, and on this one alone where it may use one: the same whole lines.
cores=("")
if command -v taskset > /dev/null && [ "$(taskset -c -p $$ | tr -cd ',-' | wc -c)" -gt 0 ]; then
    cores+=("$(taskset -c -p $$ | sed 's/.*: //; s/[,-].*//')")
fi
for core in "${cores[@]}"; do
    where=${core:+on core $core alone}
    pin=()
    [ -z "$core" ] || pin=(taskset -c "$core")
    rm -f "$work/single.txt"
    with_faults write@3000000=SHORT+EIO "${pin[@]}" "$cli" 20 "$work/single.txt" > /dev/null 2> "$work/err"
    check "a write failure whose cut succeeds says nothing of a cut line $where" bash -c "! grep -q 'uprostřed řádku' '$work/err'"
    check "a write failure whose cut succeeds ends on a whole line $where" \
        [ "$(tail -c 2 "$work/single.txt" | od -An -c | tr -d ' ')" = '\r\n' ]
    kc --check 20 "$work/single.txt" > /dev/null 2> "$work/check-err"
    check "--check of it finds only lines missing $where" grep -q "řádek [0-9]* chybí" "$work/check-err"
done
printf 'precious' > "$work/kept.txt"
with_faults fallocate=ENOSPC "$cli" 16 "$work/kept.txt" > /dev/null 2>&1
check "a reservation that fails leaves the old file as it was" [ "$(cat "$work/kept.txt")" = precious ]
# Once the data is synced (and a replacement renamed), what close says changes nothing of the file.
printf 'old' > "$work/close-replaced.txt"
for name in close close-replaced; do
    with_faults close=EIO "$cli" 12 "$work/$name.txt" > /dev/null 2> "$work/err"
    check "$name: a close that fails after the sync is no failure (exit $?)" grep -q 'Dogenerováno!' "$work/err"
    check "$name: and the file is the output" exact 12 "$work/$name.txt"
done
with_faults fdatasync=EIO "$cli" 12 "$work/sync.txt" > /dev/null 2> "$work/err"
check "a sync that fails is a failed run" bash -c "! grep -q 'Dogenerováno!' '$work/err'"
# A file system that takes no more at 2 GiB (as FUSE says it: EPERM) gives no
# command that cannot succeed, and names --split.
# (2 GiB on the disk, not in memory.)
shm=$(mktemp -d -p "$work")
with_faults write@2147483648=EPERM "$cli" --last 59999999 26 "$shm/limit.txt" > /dev/null 2> "$work/err"
check "a file system that takes no more: exit 1" [ $? -eq 1 ]
check "a file system that takes no more: names --split" grep -q "nepřijal soubor větší než.*--split" "$work/err"
check "a file system that takes no more: no resume command" bash -c "! grep -q -- '--resume' '$work/err'"
rm -rf "$shm"

# A split run whose write fails in its second part leaves that part and the
# whole one before it, and none of the parts it had set aside after them.
mkdir "$work/failed-set"
with_faults 'write#2=EIO' "$cli" --split 100K 16 "$work/failed-set/s.txt" > /dev/null 2> "$work/err"
check "a failed split run: the parts set aside after the failed one are gone ($(ls "$work/failed-set" | tr '\n' ' '))" \
    [ "$(ls "$work/failed-set" | wc -l)" -eq 2 ]
check "a failed split run: its command completes the set" \
    bash -c "'$cli' --resume --split 100K 16 '$work/failed-set/s.txt' > /dev/null 2>&1 && cmp -s <(cat '$work/failed-set'/s.*.txt) <('$reference' 16)"

# --- Signals over a stalled pipe ---------------------------------------------
for pair in TERM:143 INT:130 HUP:129; do
    sig=${pair%%:*}
    code=${pair##*:}
    mkfifo "$work/pipe"
    sleep 4 < "$work/pipe" &
    reader=$!
    set -m
    "$cli" 26 > "$work/pipe" 2> "$work/err" &
    writer=$!
    set +m
    sleep 1
    kill "-$sig" "$writer"
    wait_for gone "$writer"
    check "SIG$sig while standard output is a stalled pipe ends the run before its reader leaves" kill -0 "$reader"
    wait "$writer"
    got=$?
    check "SIG$sig over a stalled pipe: exit $code (got $got)" [ "$got" -eq "$code" ]
    check "SIG$sig over a stalled pipe: said" grep -q "Přerušeno. Výstup není úplný" "$work/err"
    kill "$reader" 2> /dev/null
    wait "$reader" 2> /dev/null
    rm -f "$work/pipe"
done
# --- A stop waits for no disk --------------------------------------------------
# A stop ends the file on its last whole line and leaves the data's sync to the
# system: a slow disk's sync does not hold it up (the resume proves what reached
# the disk). Any sync after the stop would meet the fault and kill the run.
while read -r what signal; do
    f="$work/stop-$what-$signal.txt"
    rm -f "$f"
    [ "$what" = new ] || "$reference" 12 > "$f"
    start_faulty write=20,fdatasync=SIGKILL 22 "$f" > /dev/null 2> "$work/err"
    wait_for grep -q 'Přesná velikost' "$work/err"
    sleep 0.3
    kill "-$signal" "$pid"
    wait "$pid"
    code=$?
    check "$what file, SIG$signal: the stop syncs nothing itself (exit $code)" [ "$code" -eq $((128 + $(kill -l "$signal"))) ]
    run_printed_command "$work/err"
    check "$what file, SIG$signal: the printed command completes it" exact 22 "$f"
done <<'ROWS'
new TERM
new INT
replaced TERM
ROWS

summary
