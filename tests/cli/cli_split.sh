#!/usr/bin/env bash
# Ranges by index and by combination, and split output.
# Usage: cli_split.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
source "$(dirname "$0")/common.sh"

# lines_at_most_in SIZE FILE...: every FILE has at most SIZE bytes and ends in LF.
lines_at_most_in() {
    local size=$1 part
    shift
    for part in "$@"; do
        [ "$(size_of "$part")" -le "$size" ] && [ "$(tail -c 1 "$part" | od -An -c | tr -d ' ')" = '\n' ] || return 1
    done
}

# Ranges by index and by combination, checked against the reference.
range_check() { # range_check NAME LENGTH FIRST END ARGS...: ARGS write the lines FIRST to END - 1
    local name=$1 length=$2 first=$3 end=$4
    shift 4
    kc "$@" - > "$work/range" 2> /dev/null
    "$reference" "$length" "$first" "$end" > "$work/range-ref"
    check "range: $name" cmp -s "$work/range-ref" "$work/range"
}
range_check "the first lines" 20 0 100 --last 99 20
range_check "across 10^6" 20 999990 1000010 --first 999990 --last 1000009 20
range_check "by combination" 20 1024 1030 --first lllllllllIllllllllll --last=lllllllllIlllllllIlI 20
range_check "options after the length" 16 65530 65536 16 --first=IIIIIIIIIIIIIlIl
range_check "across 2^31" 32 2147483640 2147483656 --first 2147483640 --last 2147483655 32
range_check "the end of 32" 32 4294967000 4294967296 --first 4294967000 32
range_check "the last line by combination" 32 4294967295 4294967296 --first IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII 32
check "--stats of a range" [ "$(stats_bytes --first=5 --last=9 10)" = "$(expected_bytes "Počet kombinací: 5,${eol}Přesná velikost: 80 B${eol}")" ]

# Split output: parts of at most SIZE bytes, each ending on a whole line,
# which concatenated in order are exactly the output.
mkdir "$work/split"
"$reference" 16 > "$work/split-ref"
printf 'an old third part, longer than the new one will be%.0s' $(seq 3000) > "$work/split/out.003.txt"
kc --split 100K 16 "$work/split/out.txt" 2> /dev/null
check "--split: exit 0" [ $? -eq 0 ]
check "--split: 17 parts named out.001.txt to out.017.txt" \
    [ "$(ls "$work/split" | tr '\n' ' ')" = "$(printf 'out.%03d.txt ' $(seq 17))" ]
check "--split: the parts make the output" cmp -s <(cat "$work/split"/out.*.txt) "$work/split-ref"
oversized=0
for part in "$work/split"/out.*.txt; do
    [ "$(size_of "$part")" -le 102400 ] || oversized=1
    [ "$(tail -c 2 "$part" | od -An -c | tr -d ' ')" = '\r\n' ] || oversized=1
done
check "--split: every part at most 100 KiB and ending in CR LF" [ "$oversized" -eq 0 ]
kc --check --split 100K 16 "$work/split/out.txt" > "$work/out" 2> /dev/null
check "--check of a split set" grep -q "v pořádku" "$work/out"
rm "$work/split/out.009.txt"
kc --check --split 100K 16 "$work/split/out.txt" > /dev/null 2> "$work/err"
check "--check of a split set with a part missing: exit 1" [ $? -eq 1 ]
check "--check of a split set names the missing part" grep -qF "out.009.txt" "$work/err"
rm -f "$work/split"/*
kc --plain --split 1K --first 7 16 "$work/split/words" 2> /dev/null
check "--split without an extension, over 999 parts: four digits" [ -f "$work/split/words.0001" ] && [ -f "$work/split/words.1161" ]
check "--split --plain: the parts make the plain output" \
    cmp -s <(cat "$work/split"/words.*) <("$reference" --plain 16 7 65536)
check "--split --plain: every part at most 1 KiB and ending in LF" \
    lines_at_most_in 1024 "$work/split"/words.*
rm -f "$work/split"/*
# A split into fewer parts removes the parts of the earlier one past it, so
# that the parts in name order are the output; a file that only has the name
# of a part is no part of it and stops the run untouched.
mkdir "$work/resplit"
"$reference" 14 > "$work/split-ref14"
kc --split 50K 14 "$work/resplit/o.txt" 2> /dev/null
kc --split 100K 14 "$work/resplit/o.txt" 2> /dev/null
check "a second split with larger parts: exit 0" [ $? -eq 0 ]
check "a second split with larger parts: the parts in name order are the output" \
    cmp -s <(cat "$work/resplit"/o.*.txt) "$work/split-ref14"
printf 'my notes\n' > "$work/resplit/o.009.txt"
expect_failure "a foreign file numbered like a part" 1 "dílem výstupu není" --split 100K 14 "$work/resplit/o.txt"
check "the foreign file numbered like a part is untouched" [ "$(cat "$work/resplit/o.009.txt")" = "my notes" ]
# A part of another length's earlier output at a number past the plan is
# neither removed nor taken for a file of the user's own: it is named as a
# part of another output and left as it was.
kc --split 1K 12 "$work/resplit/other.txt" 2> /dev/null
cp "$work/resplit/other.003.txt" "$work/resplit/o.009.txt"
expect_failure "a part of another length's output past the plan" 1 "je dílem jiného výstupu" --split 100K 14 "$work/resplit/o.txt"
check "the part of another output is untouched" cmp -s "$work/resplit/other.003.txt" "$work/resplit/o.009.txt"
cp "$work/resplit/o.002.txt" "$work/resplit/o.009.txt"
kc --check --split 100K 14 "$work/resplit/o.txt" > /dev/null 2> "$work/err"
check "--check of a split set with a part past it: exit 1" [ $? -eq 1 ]
check "--check of a split set with a part past it names it" grep -q "o\.009\.txt'\?: díl navíc" "$work/err"
rm -rf "$work/resplit"

# A split run that fails: the part it failed in stays for the resume, no
# empty part after it is left behind, and the printed command completes the set.
if native; then
    mkdir "$work/failed"
    with_faults "write#3=ENOSPC" "$cli" --split 100K 20 "$work/failed/f.txt" > /dev/null 2> "$work/err"
    check "a split run whose third write fails: exit 1" [ $? -eq 1 ]
    check "a failed split run leaves its parts up to the failing one, and no empty part after it ($(ls "$work/failed" | wc -l) parts)" \
        [ "$(ls "$work/failed")" = "$(printf 'f.001.txt\nf.002.txt\nf.003.txt')" ]
    check "the printed command completes the failed split set" run_printed_command "$work/err"
    kc --check --split 100K 20 "$work/failed/f.txt" > /dev/null 2>&1
    check "the completed set is the output of 20" [ $? -eq 0 ]
    rm -rf "$work/failed"
fi

expect_failure "--split below one line" 2 "nepojme ani jeden řádek" --split 25 16 "$work/split/out.txt"
expect_failure "--split of no size" 2 "není velikost" --split 12X 16 "$work/split/out.txt"
expect_failure "--split to standard output" 2 "--split potřebuje SOUBOR" --split 1M 16
check "a refused --split writes no part" [ -z "$(ls "$work/split")" ]

summary
