#!/usr/bin/env bash
# A resumed set proves every part it keeps, and a run is done only for the file
# its name reaches, whole (not for a file cut or moved away during the run).
# Usage: safety_proofs.sh KOMBINACE_CLI REFERENCE_LINES (the fault-injection module in KOMBINACE_FAULT_INJECTION)
source "$(dirname "$0")/common.sh"

# --- A resumed set proves every part it keeps --------------------------------
mkdir "$work/proof"
f="$work/proof/s.txt"
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
printf 'X' | dd of="$work/proof/s.004.txt" bs=1 seek=5000 conv=notrunc status=none
(cd "$work/proof" && sha256sum s.*.txt) > "$work/sums"
kc --resume --split 100K 16 "$f" > /dev/null 2> "$work/err"
check "a resumed set with a byte changed in an earlier part: exit 2 (got $?)" [ $? -eq 2 ]
check "the refusal names the part and the line" grep -qE "s\.004\.txt'?: řádek [0-9]+ se liší.*bajt 5000 dílu" "$work/err"
check "the refused resume changed nothing" bash -c "cd '$work/proof' && sha256sum -c --quiet '$work/sums' && [ \$(ls | wc -l) -eq 9 ]"
# The part right before the one a resume goes on in is proven too.
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
printf 'X' | dd of="$work/proof/s.009.txt" bs=1 seek=700 conv=notrunc status=none
kc --resume --split 100K 16 "$f" > /dev/null 2> "$work/err"
check "a byte changed in the part before the resumed one: exit 2 (got $?)" [ $? -eq 2 ]
check "the refusal names that part" grep -qE "s\.009\.txt'?: řádek [0-9]+ se liší.*bajt 700 dílu" "$work/err"
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
head -c "$(size_of "$work/proof/s.003.txt")" /dev/urandom > "$work/proof/s.003.txt"
kc --resume --split 100K 16 "$f" > /dev/null 2> "$work/err"
check "a part of random bytes of the right size is refused" grep -qE "s\.003\.txt'?: řádek [0-9]+ se liší.*bajt 0 dílu" "$work/err"
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
kc --resume --split 100K 16 "$f" 2> /dev/null
check "a set whose kept parts are exact is completed" exact --split 100K 16 "$f"
rm -rf "$work/proof"

# --- Done only for the file the name reaches, whole ---------------------------
f="$work/cut.txt"
start_held "$f" 24 "$f" 2> /dev/null
truncate -s 0 "$f"
kill -CONT "$writer"
wait "$writer"
code=$?
check "a file cut by another program during the run: exit 1 (got $code)" [ "$code" -eq 1 ]
f="$work/moved.txt"
"$cli" 24 "$f" 2> "$work/err" &
writer=$!
wait_for has_bytes "$f"
hold_still "$writer"
mv "$f" "$work/elsewhere.txt"
finish_held
check "a file moved away during the run: exit 1 (got $?)" [ $? -eq 1 ]
check "a file moved away: said" grep -q "zkrátil, přesunul nebo nahradil" "$work/err"
check "a file moved away: no Dogenerováno!" bash -c "! grep -q 'Dogenerováno!' '$work/err'"
summary
