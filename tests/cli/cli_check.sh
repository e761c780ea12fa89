#!/usr/bin/env bash
# The checker: the exact output, and the first line where a file departs from it.
# Usage: cli_check.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
source "$(dirname "$0")/common.sh"

# The checker: exit 0 and "v pořádku" for the exact output, exit 1 and the first line that departs.
# For 14: 382,106 bytes; byte 100,000 is in line 4396; line 12962 begins at 299,978.
"$reference" 14 > "$work/exact.txt"
kc --check 14 "$work/exact.txt" > "$work/out" 2> "$work/err"
check "--check of the exact file: exit 0" [ $? -eq 0 ]
check "--check of the exact file: v pořádku" grep -q "v pořádku" "$work/out"
check_finding() { # check_finding NAME TEXT FILE ARGS...: --check ARGS FILE fails naming TEXT
    local name=$1 text=$2 file=$3
    shift 3
    kc --check "$@" "$file" > /dev/null 2> "$work/err"
    local got=$?
    check "--check $name: exit 1 (got $got)" [ "$got" -eq 1 ]
    check "--check $name: '$text' in: $(cat "$work/err")" grep -qF -- "$text" "$work/err"
}
cp "$work/exact.txt" "$work/changed.txt"
printf 'I' | dd of="$work/changed.txt" bs=1 seek=100000 conv=notrunc status=none
check_finding "one byte changed" "řádek 4396 se liší (bajt 100000)" "$work/changed.txt" 14
head -c 300000 "$work/exact.txt" > "$work/short.txt"
check_finding "a truncated file" "řádek 12962 je useknutý" "$work/short.txt" 14
head -c 299978 "$work/exact.txt" > "$work/whole-lines.txt"
check_finding "a file that ends on a whole line" "řádek 12962 chybí" "$work/whole-lines.txt" 14
{ cat "$work/exact.txt"; printf 'llllllllllllll - 0\r\n'; } > "$work/extra.txt"
check_finding "an extra line" "navíc text, od bajtu 382106" "$work/extra.txt" 14
{ cat "$work/exact.txt"; printf 'x'; } > "$work/extra-byte.txt"
check_finding "one extra byte" "navíc text, od bajtu 382106" "$work/extra-byte.txt" 14
check_finding "another length" "řádek 0 se liší" "$work/exact.txt" 13
check_finding "a missing file" "$work/none.txt" "$work/none.txt" 14
"$reference" --plain 12 5 100 > "$work/plain-part.txt"
kc --check --plain --first 5 --last 99 12 "$work/plain-part.txt" > /dev/null 2>&1
check "--check of a plain range" [ $? -eq 0 ]
check_finding "a plain range against the numbered output" "řádek 5 se liší" "$work/plain-part.txt" --first 5 --last 99 12
# A file of many blocks is checked in two lanes (blocks 0, 2, 4… and 1, 3,
# 5…): the departure named is the earliest of both, wherever the other lies.
"$reference" 20 > "$work/lanes.txt"
line_at() { head -c "$2" "$1" | tr -cd '\n' | wc -c; }
for bytes in "8400000" "5300000 8400000" "8400000 5300000 31000000"; do
    cp "$work/lanes.txt" "$work/lanes-changed.txt"
    first=
    for at in $bytes; do
        printf 'X' | dd of="$work/lanes-changed.txt" bs=1 seek="$at" conv=notrunc status=none
        if [ -z "$first" ] || [ "$at" -lt "$first" ]; then first=$at; fi
    done
    check_finding "of n = 20 changed at $bytes" "řádek $(line_at "$work/lanes.txt" "$first") se liší (bajt $first)" \
        "$work/lanes-changed.txt" 20
done
rm -f "$work/lanes.txt" "$work/lanes-changed.txt"

# --check - reads standard input, a pipe from another program too.
kc --check 14 - < "$work/exact.txt" > "$work/out" 2> /dev/null
check "--check - of the exact output: exit 0" [ $? -eq 0 ]
kc 16 - 2> /dev/null | kc --check 16 - > /dev/null 2>&1
check "--check - from a pipe: exit 0" [ $? -eq 0 ]
cat "$work/changed.txt" | kc --check 14 - > /dev/null 2> "$work/err"
check "--check - from a pipe, one byte changed: exit 1" [ $? -eq 1 ]
check "--check - from a pipe names the line" grep -qF "řádek 4396 se liší (bajt 100000)" "$work/err"
cat "$work/short.txt" | kc --check 14 - > /dev/null 2> "$work/err"
check "--check - from a pipe that ends early names the line" grep -qF "řádek 12962 je useknutý" "$work/err"

summary
