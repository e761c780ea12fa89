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

# Standard output opened for reading and writing (1<>) over a longer file, at
# its start or after bytes the shell wrote: the lines go where the shell left
# off, and what lies past them stays, as with any program that writes there.
head -c 50000 /dev/zero | tr '\0' X > "$work/rw-before"
for lead in '' HEAD; do
    cp "$work/rw-before" "$work/rw"
    { printf '%s' "$lead"; kc 10 - 2> /dev/null; } 1<> "$work/rw"
    check "1<> a longer file, after '$lead': the lines there, the rest as it was" cmp -s "$work/rw" \
        <(printf '%s' "$lead"; cat "$work/ref"; tail -c +$((${#lead} + $(stat -c %s "$work/ref") + 1)) "$work/rw-before")
done

# A run stopped in such a file (SIGINT at its second write there) leaves its
# whole lines and every byte past them: it set no space aside there, and so
# gives none back.
if native && command -v strace > /dev/null; then
    head -c 24000000 /dev/zero | tr '\0' X > "$work/rw"
    strace -f -qq -o /dev/null -P "$work/rw" -e trace=write -e inject=write:signal=SIGINT:when=2 \
        "$cli" 20 - 1<> "$work/rw" 2> /dev/null
    written=$(tr -d X < "$work/rw" | wc -c)
    check "1<> a longer file, stopped: the file keeps its length" [ "$(stat -c %s "$work/rw")" -eq 24000000 ]
    check "1<> a longer file, stopped: whole lines of the output, then the old bytes ($written written)" \
        [ "$written" -gt 0 ] && cmp -s <(head -c "$written" "$work/rw") <("$reference" 20 | head -c "$written") \
        && [ "$(tail -c +$((written + 1)) "$work/rw" | tr -d X | wc -c)" -eq 0 ] \
        && [ "$(head -c "$written" "$work/rw" | tail -c 1)" = "" ]
    rm -f "$work/rw"
else
    skipped "no strace to stop a run at a write of standard output"
fi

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

# One processor or two: where the process may use two, the lines are made on a
# second thread, and every byte stays the same as when it has one alone (taskset).
if native && command -v taskset > /dev/null && [ "$(taskset -c -p $$ | tr -cd ',-' | wc -c)" -gt 0 ]; then
    one=$(taskset -c -p $$ | sed 's/.*: //; s/[,-].*//')
    same_finding() { [ "$1" -eq "$2" ] && cmp -s "$3" "$4"; }
    for args in "20" "--plain 20" "--first 99990 --last 1000009 20" "--plain --first 5000000 --last 5300000 24"; do
        # shellcheck disable=SC2086
        kc $args "$work/two.txt" 2> /dev/null
        # shellcheck disable=SC2086
        taskset -c "$one" "$cli" $args "$work/one.txt" 2> /dev/null
        check "one processor or two: kombinace-cli $args" cmp -s "$work/one.txt" "$work/two.txt"
    done
    "$reference" --plain 24 5000000 5300001 > "$work/plain-ref"
    check "the range on two: the reference lines" cmp -s "$work/plain-ref" "$work/two.txt"
    for n in 21 22 23 24; do
        "$reference" "$n" > "$work/range-ref"
        kc "$n" "$work/two.txt" 2> /dev/null
        taskset -c "$one" "$cli" "$n" "$work/one.txt" 2> /dev/null
        check "bytes for $n on two processors and on one" \
            bash -c 'cmp -s "$1" "$2" && cmp -s "$1" "$3"' _ "$work/range-ref" "$work/two.txt" "$work/one.txt"
    done
    # From 24 on, blocks made where lines alike were are patched: ranges across
    # bit 24, across a digit more and up to the last line, on one thread and on two.
    for range in "25 16000000 17500000" "32 999000000 1000500000" "--plain 32 4294000000 4294967296" \
        "26 0 3000000"; do
        read -r -a words <<< "$range"
        first=${words[-2]} end=${words[-1]}
        args=("${words[@]:0:${#words[@]}-2}" --first "$first" --last "$((end - 1))")
        "$reference" "${words[@]}" > "$work/range-ref"
        kc "${args[@]}" "$work/two.txt" 2> /dev/null
        taskset -c "$one" "$cli" "${args[@]}" "$work/one.txt" 2> /dev/null
        check "lines $first to $((end - 1)) of ${words[*]:0:${#words[@]}-2}: the reference lines on two processors" \
            cmp -s "$work/range-ref" "$work/two.txt"
        check "lines $first to $((end - 1)) of ${words[*]:0:${#words[@]}-2}: the reference lines on one" \
            cmp -s "$work/range-ref" "$work/one.txt"
    done
    rm -f "$work/range-ref"
    mkdir -p "$work/parts-one" "$work/parts-two"
    kc --split 3M 20 "$work/parts-two/out.txt" 2> /dev/null
    taskset -c "$one" "$cli" --split 3M 20 "$work/parts-one/out.txt" 2> /dev/null
    check "one processor or two: the same parts" diff -r "$work/parts-one" "$work/parts-two"
    "$reference" 20 > "$work/ref"
    check "the parts on two: the reference lines" cmp -s "$work/ref" <(cat "$work/parts-two"/out.*.txt)
    # --check reads a file on two threads: the first differing byte and a cut
    # end are found where they are, in whichever thread's block they lie.
    cp "$work/ref" "$work/changed.txt"
    printf 'X' | dd of="$work/changed.txt" bs=1 seek=2000000 conv=notrunc status=none
    head -c 3500000 "$work/ref" > "$work/cut.txt"
    for case in "ref:ref: v pořádku" "changed.txt:řádek 67037 se liší (bajt 2000000)" "cut.txt:řádek 116487 je useknutý: .*(3500000 B)"; do
        file=${case%%:*}
        kc --check 20 "$work/$file" > "$work/two.out" 2>&1
        two=$?
        taskset -c "$one" "$cli" --check 20 "$work/$file" > "$work/one.out" 2>&1
        one_status=$?
        check "--check $file on two processors: ${case#*:}" grep -q "${case#*:}" "$work/two.out"
        check "--check $file: the same finding on one processor or two" \
            same_finding "$two" "$one_status" "$work/one.out" "$work/two.out"
    done
    rm -rf "$work/parts-one" "$work/parts-two" "$work/one.txt" "$work/two.txt" "$work/changed.txt" "$work/cut.txt"
else
    skipped "one processor or two: this process may use one processor only"
fi

summary
