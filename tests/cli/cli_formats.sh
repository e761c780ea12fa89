#!/usr/bin/env bash
# The bytes of every length and format, into files and standard output.
# Usage: cli_formats.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
source "$(dirname "$0")/common.sh"

for n in 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    "$reference" "$n" > "$work/ref"
    kc "$n" "$work/out$n.txt" 2> "$work/err"
    check "exit code for $n" [ $? -eq 0 ]
    check "bytes for $n" cmp -s "$work/ref" "$work/out$n.txt"
    rm -f "$work/out$n.txt"
done
check "statistics and completion on standard error" \
    grep -qx $'Počet kombinací: 1048576,\r\\?' "$work/err"
check "completion message" grep -q "Dogenerováno!" "$work/err"
check "no progress when standard error is not a terminal" not grep -q Položka "$work/err"

"$reference" 10 > "$work/ref"
kc 10 > "$work/out" 2> /dev/null
check "standard output without FILE" cmp -s "$work/ref" "$work/out"
kc 10 - > "$work/out" 2> /dev/null
check "standard output with -" cmp -s "$work/ref" "$work/out"

# The old file is longer than the new one: a missing truncation would leave its end behind.
"$reference" 10 > "$work/old.txt"
kc 8 "$work/old.txt" 2> /dev/null
"$reference" 8 > "$work/ref"
check "an existing longer file is replaced" cmp -s "$work/ref" "$work/old.txt"

czech="$work/Příliš žluťoučký kůň úpěl ďábelské ódy.txt"
kc 9 "$czech" 2> /dev/null
"$reference" 9 > "$work/ref"
check "a Czech file name" cmp -s "$work/ref" "$czech"

# Plain strings: the strings alone with LF, as the usual wordlist generators write them.
for n in 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    "$reference" --plain "$n" > "$work/plain-ref"
    kc --plain "$n" "$work/plain.txt" 2> /dev/null
    check "--plain $n" cmp -s "$work/plain-ref" "$work/plain.txt"
done
"$reference" --plain 24 100 16777216 > "$work/plain-ref"
kc --plain --first 100 24 - > "$work/plain.txt" 2> /dev/null
check "--plain with --first" cmp -s "$work/plain-ref" "$work/plain.txt"

summary
