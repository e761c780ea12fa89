#!/usr/bin/env bash
# Black-box checks of kombinace-cli: bytes, statistics, messages and exit codes.
# Usage: cli_checks.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
set -u
cli=$(realpath "$1")
reference=$(realpath "$2")
shift 2
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../common/checks.sh"

# kc ARGS...: runs the program; what it was last asked and how it ended is kept
# for the report of a failure.
kc() {
    "${runner[@]}" "$cli" "$@"
    local status=$?
    printf 'the last run: kombinace-cli %s, exit %d\n' "$*" "$status" > "$work/last-run"
    return "$status"
}
on_failure() { if [ -f "$work/last-run" ]; then sed 's/^/    /' "$work/last-run"; fi; }
# start_held FILE ARGS...: starts the program itself (so that signals reach it)
# writing FILE with ARGS, and stops it with SIGSTOP once FILE holds bytes; sets writer.
start_held() {
    local file=$1
    shift
    "$cli" "$@" &
    writer=$!
    for _ in $(seq 500); do
        [ -s "$file" ] && break
        sleep 0.01
    done
    kill -STOP "$writer"
}
size_of() { stat -c %s "$1"; }
# shown NAME: NAME as the program quotes it: in '…' for a POSIX shell, in "…"
# for cmd.exe under a runner (these checks quote only names with spaces).
shown() { if [ ${#runner[@]} -eq 0 ]; then printf "'%s'" "$1"; else printf '"%s"' "$1"; fi; }

# expect_failure NAME CODE TEXT ARGS...: exit code CODE, TEXT on standard error, nothing on standard output
expect_failure() {
    local name=$1 code=$2 text=$3
    shift 3
    kc "$@" > "$work/out" 2> "$work/err"
    local got=$?
    if [ "$got" -ne "$code" ]; then fail "$name: exit $got, wanted $code"; return; fi
    if ! grep -qF -- "$text" "$work/err"; then fail "$name: no '$text' in: $(cat "$work/err")"; return; fi
    if [ -s "$work/out" ]; then fail "$name: wrote to standard output"; return; fi
    pass
}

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
check "no progress when standard error is not a terminal" bash -c "! grep -q Položka '$work/err'"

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

# Standard output of a Windows console program ends its lines in CR LF.
if [ ${#runner[@]} -eq 0 ]; then eol=$'\n'; else eol=$'\r\n'; fi
stats_bytes() { kc --stats "$@" | od -An -c | tr -s ' \n' ' '; }
expected_bytes() { printf '%s' "$1" | od -An -c | tr -s ' \n' ' '; }
check "--stats 8" [ "$(stats_bytes 8)" = "$(expected_bytes "Počet kombinací: 256,${eol}Přibližná velikost: 0.00 MB${eol}")" ]
check "--stats 10" [ "$(stats_bytes 10)" = "$(expected_bytes "Počet kombinací: 1024,${eol}Přibližná velikost: 0.02 MB${eol}")" ]
check "--stats 16" [ "$(stats_bytes 16)" = "$(expected_bytes "Počet kombinací: 65536,${eol}Přibližná velikost: 1.63 MB${eol}")" ]
check "--stats 32" [ "$(stats_bytes 32)" = "$(expected_bytes "Počet kombinací: 4294967296,${eol}Přibližná velikost: 192512.00 MB${eol}")" ]
check "--version" bash -c "'${runner[*]:-env}' '$cli' --version | head -n 1 | grep -qx 'kombinace-cli [0-9]*\.[0-9]*\.[0-9]*.\\?'"
check "--help fits 80 columns" bash -c "[ \$('${runner[*]:-env}' '$cli' --help | tr -d '\r' | LC_ALL=C.UTF-8 wc -L) -le 80 ]"
check "--help lists every option" bash -c "'${runner[*]:-env}' '$cli' --help > '$work/help' && for o in --first --last --plain --resume --check --stats --help --version 'Návratový kód' 128+N; do grep -qe \"\$o\" '$work/help' || exit 1; done"

mkdir "$work/folder"
touch "$work/plain"
expect_failure "a folder as FILE" 1 "Access denied" 10 "$work/folder"
expect_failure "the path is shown" 1 "$work/folder" 10 "$work/folder"
check "a failure takes two lines, each with the program's name" \
    bash -c "[ \"\$(grep -c '^kombinace-cli: ' '$work/err')\" -eq 2 ] && [ \"\$(grep -vc '^Počet\|^Přibližná' '$work/err')\" -eq 2 ]"
check "the second line is PATH: reason" grep -q "^kombinace-cli: $work/folder: ." "$work/err"
expect_failure "a path below a regular file" 1 "Access denied" 10 "$work/plain/out.txt"
if [ -e /dev/full ] && [ ${#runner[@]} -eq 0 ]; then
    expect_failure "a full device" 1 "Disk Full" 16 /dev/full
fi

for bad in 7 33 0 -3 abc 1.5 "" 99999999999999999999; do
    expect_failure "length '$bad'" 2 "Použití" "$bad" "$work/never.txt"
done
expect_failure "an unknown option" 2 "Neznámá volba „--fast“" --fast 10 "$work/never.txt"
expect_failure "a stray argument" 2 "Přebytečný argument „extra“" 10 "$work/never.txt" extra
expect_failure "a stray argument after --stats is named" 2 "Přebytečný argument „a“" 12 a --stats
expect_failure "an option without its value" 2 "potřebuje hodnotu" 10 "$work/never.txt" --first
expect_failure "--first that is no line" 2 "není číslo řádku" --first abc 10 "$work/never.txt"
expect_failure "--first beyond the count" 2 "mimo rozsah 0 až 1023" --first 1024 10 "$work/never.txt"
expect_failure "--last of another length" 2 "nemá délku 10" --last IIIII 10 "$work/never.txt"
expect_failure "--first after --last" 2 "je až za řádkem --last" --first 20 --last 10 10 "$work/never.txt"
expect_failure "--check without a file" 2 "--check potřebuje SOUBOR" --check 10
expect_failure "--check with --stats" 2 "nejdou spojit" --check --stats 10 "$work/never.txt"
expect_failure "no length" 2 "Chybí délka" 
expect_failure "--stats with a bad length" 2 "mimo rozsah" --stats 40
expect_failure "--resume without a file" 2 "potřebuje SOUBOR" --resume 10
expect_failure "--resume to standard output" 2 "potřebuje SOUBOR" --resume 10 -
expect_failure "--resume with --stats" 2 "nejdou spojit" --resume --stats 10 "$work/never.txt"
expect_failure "--resume with --check" 2 "nejdou spojit" --resume --check 10 "$work/never.txt"
# Each refusal names what was typed, as the option table reads it.
# (NEVER stands for a file that none of them may create.)
while IFS='|' read -r name text args; do
    read -r -a words <<< "${args//NEVER/$work/never.txt}"
    expect_failure "$name" 2 "$text" "${words[@]}"
done << 'TABLE'
a value for an option without one|Volba --plain nebere hodnotu, dostala „1“.|--plain=1 10 NEVER
a value for --check|Volba --check nebere hodnotu, dostala „1“.|--check=1 10 NEVER
a value for --version|Volba --version nebere hodnotu, dostala „1“.|--version=1
a value for --help|Volba --help nebere hodnotu, dostala „x“.|--help=x
an ambiguous prefix, with its candidates|Volba „--s“ není jednoznačná: může být --split, --stats.|--s 10 NEVER
a missing value, by the option's full name|Volba --first potřebuje hodnotu.|10 NEVER --fir
an unknown short option|Neznámá volba „-x“.|-x 10 NEVER
a line number too large for any length|řádek 99999999999999999999 je mimo rozsah 0 až 1023|--first 99999999999999999999 10 NEVER
a size in unknown units, with the units|není velikost: bajty, nebo číslo s K, M, G, T (KiB, MiB, GiB, TiB) či KB, MB, GB, TB.|--split 1m 16 NEVER
TABLE
check "a prefix of one option is that option" bash -c "'${runner[*]:-env}' '$cli' --st 10 | grep -q '^Počet kombinací: 1024,'"
check "-h is --help" bash -c "'${runner[*]:-env}' '$cli' -h | grep -q '^Použití: kombinace-cli'"
check "-V is --version" bash -c "'${runner[*]:-env}' '$cli' -V | grep -q '^kombinace-cli [0-9]'"
check "options after the length whatever POSIXLY_CORRECT says" \
    bash -c "cd '$work' && POSIXLY_CORRECT=1 '${runner[*]:-env}' '$cli' 10 --stats | grep -q '^Počet kombinací: 1024,' && [ ! -e '$work/--stats' ]"
kc --split 1MB 16 "$work/mb.txt" 2> /dev/null
check "--split 1MB: parts of at most 1,000,000 bytes" bash -c "[ \$(stat -c %s '$work/mb.001.txt') -le 1000000 ] && [ \$(stat -c %s '$work/mb.001.txt') -gt 999900 ]"
rm -f "$work"/mb.*.txt
check "-- ends the options" bash -c "cd '$work' && '${runner[*]:-env}' '$cli' 8 -- -dash.txt 2> /dev/null && [ -s '$work/-dash.txt' ]"
rm -f "$work/-dash.txt"
check "bad arguments create no file" [ ! -e "$work/never.txt" ]

# A report that cannot reach standard output is said, with exit 2 (for
# --check, 1 means that the file differs).
if [ -e /dev/full ]; then
    kc 10 "$work/exact.txt" 2> /dev/null
    for args in "--help" "--version" "--stats 10" "--check 10 $work/exact.txt"; do
        read -r -a words <<< "$args"
        kc "${words[@]}" > /dev/full 2> "$work/err"
        got=$?
        check "$args into a full device: exit 2 (got $got)" [ "$got" -eq 2 ]
        check "$args into a full device: said" grep -q "standardní výstup nejde zapsat" "$work/err"
    done
    rm -f "$work/exact.txt"
fi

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

# Plain strings: the strings alone with LF, as the usual wordlist generators write them.
for n in 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    "$reference" --plain "$n" > "$work/plain-ref"
    kc --plain "$n" "$work/plain.txt" 2> /dev/null
    check "--plain $n" cmp -s "$work/plain-ref" "$work/plain.txt"
done
"$reference" --plain 24 100 16777216 > "$work/plain-ref"
kc --plain --first 100 24 - > "$work/plain.txt" 2> /dev/null
check "--plain with --first" cmp -s "$work/plain-ref" "$work/plain.txt"

# Split output: parts of at most SIZE bytes, each ending on a whole line,
# which concatenated in order are exactly the output.
mkdir "$work/split"
"$reference" 16 > "$work/split-ref"
printf 'an old third part, longer than the new one will be%.0s' $(seq 3000) > "$work/split/out.003.txt"
kc --split 100K 16 "$work/split/out.txt" 2> /dev/null
check "--split: exit 0" [ $? -eq 0 ]
check "--split: 17 parts named out.001.txt to out.017.txt" \
    bash -c "[ \"\$(cd '$work/split' && ls | tr '\n' ' ')\" = '$(printf 'out.%03d.txt ' $(seq 17))' ]"
check "--split: the parts make the output" bash -c "cat '$work/split'/out.*.txt | cmp -s - '$work/split-ref'"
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
    bash -c "cat '$work/split'/words.* | cmp -s - <('$reference' --plain 16 7 65536)"
check "--split --plain: every part at most 1 KiB and ending in LF" \
    bash -c "for p in '$work/split'/words.*; do [ \$(stat -c %s \"\$p\") -le 1024 ] && [ \"\$(tail -c 1 \"\$p\" | od -An -c | tr -d ' ')\" = '\\n' ] || exit 1; done"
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
    bash -c "cat '$work/resplit'/o.*.txt | cmp -s - '$work/split-ref14'"
printf 'my notes\n' > "$work/resplit/o.009.txt"
expect_failure "a foreign file numbered like a part" 1 "dílem výstupu není" --split 100K 14 "$work/resplit/o.txt"
check "the foreign file numbered like a part is untouched" [ "$(cat "$work/resplit/o.009.txt")" = "my notes" ]
cp "$work/resplit/o.002.txt" "$work/resplit/o.009.txt"
kc --check --split 100K 14 "$work/resplit/o.txt" > /dev/null 2> "$work/err"
check "--check of a split set with a part past it: exit 1" [ $? -eq 1 ]
check "--check of a split set with a part past it names it" grep -q "o\.009\.txt'\?: díl navíc" "$work/err"
rm -rf "$work/resplit"

expect_failure "--split below one line" 2 "nepojme ani jeden řádek" --split 25 16 "$work/split/out.txt"
expect_failure "--split of no size" 2 "není velikost" --split 12X 16 "$work/split/out.txt"
expect_failure "--split to standard output" 2 "--split potřebuje SOUBOR" --split 1M 16
check "a refused --split writes no part" [ -z "$(ls "$work/split")" ]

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

# Interruptions end on a whole line, say how to complete the file, and
# --resume completes it. Wine turns SIGINT into the console's Ctrl+C.
"$reference" 23 > "$work/full23"
# The run is a job of its own (set -m), so that SIGINT reaches it and the
# signal goes to its whole process group (a runner's too).
interrupt_run() { # interrupt_run SIGNAL FILE [OPTIONS]: a run of 23 stopped by SIGNAL once 16 MiB are written
    set -m
    # Not through kc: a shell between would take the signal and end first.
    "${runner[@]}" "$cli" "${@:3}" 23 "$2" 2> "$work/err-$1" &
    local pid=$!
    set +m
    for _ in $(seq 2000); do
        [ -f "$2" ] && [ "$(size_of "$2")" -ge 16777216 ] && break
        sleep 0.005
    done
    signal_held "$pid" "$1"
    wait "$pid"
}
if [ ${#runner[@]} -eq 0 ]; then signals="INT:130 TERM:143 HUP:129"; else signals="INT:130"; fi
for pair in $signals; do
    sig=${pair%%:*}
    code=${pair##*:}
    cut="$work/cut $sig.txt"
    interrupt_run "$sig" "$cut"
    got=$?
    check "SIG$sig: exit code $code (got $got)" [ "$got" -eq "$code" ]
    bytes=$(size_of "$cut")
    check "SIG$sig: the file is cut short" [ "$bytes" -lt "$(size_of "$work/full23")" ]
    check "SIG$sig: a beginning of the output" cmp -s -n "$bytes" "$cut" "$work/full23"
    check "SIG$sig: ends in CR LF" [ "$(tail -c 2 "$cut" | od -An -c | tr -d ' ')" = '\r\n' ]
    check "SIG$sig: says the file is incomplete" grep -q "není úplný" "$work/err-$sig"
    check "SIG$sig: gives the command that completes it" \
        grep -qF "Dokončíte ho příkazem: kombinace-cli --resume 23 $(shown "$cut")" "$work/err-$sig"
done
kc --resume 23 "$work/cut INT.txt" 2> "$work/err"
check "--resume after SIGINT: exit 0" [ $? -eq 0 ]
check "--resume after SIGINT completes the output" cmp -s "$work/full23" "$work/cut INT.txt"

# The command names the options of the output it completes.
interrupt_run INT "$work/plain cut.txt" --plain --first 1000
check "an interrupted plain range names its options" \
    grep -qF "kombinace-cli --resume --plain --first 1000 23 $(shown "$work/plain cut.txt")" "$work/err-INT"
kc --resume --plain --first 1000 23 "$work/plain cut.txt" 2> /dev/null
"$reference" --plain 23 1000 8388608 > "$work/plain-ref"
check "--resume completes a plain range" cmp -s "$work/plain-ref" "$work/plain cut.txt"
rm -f "$work/plain-ref" "$work/plain cut.txt"

# A split output stopped while its second part is written goes on from there.
# n = 25 (1.3 GB in nine parts) leaves a fast build plenty to write after the
# second part has begun, however slowly this loop sees it on a busy machine.
mkdir "$work/split25"
whole25=$(kc --stats --first 0 25 | tr -d '\r' | sed -n 's/^Přesná velikost: \([0-9]*\) B$/\1/p')
set -m
"${runner[@]}" "$cli" --split 140M 25 "$work/split25/out.txt" 2> "$work/err-split" &
pid=$!
set +m
for _ in $(seq 4000); do
    [ -f "$work/split25/out.002.txt" ] && [ "$(size_of "$work/split25/out.002.txt")" -ge 8388608 ] && break
    sleep 0.005
done
kill -INT -- "-$pid"
wait "$pid"
check "a split run stopped: exit 130" [ $? -eq 130 ]
# Where exactly it stops depends on the machine's speed; the parts left are never empty.
check "a split run stopped: no empty part is left" bash -c "! find '$work/split25' -name 'out.*.txt' -empty | grep -q ."
check "a split run stopped: not all parts are written" [ "$(cat "$work/split25"/out.*.txt | wc -c)" -lt "$whole25" ]
check "a split run stopped: the count is the set's, and the part is named as the last one written" \
    grep -qE "Výstup $work/split25/out[.]txt v dílech není úplný \(řádků: [0-9]+ z 33554432, naposledy se psal díl $work/split25/out[.]00[2-9][.]txt\)" "$work/err-split"
check "a split run stopped: the command names --split" \
    grep -qF "kombinace-cli --resume --split 146800640 25 $work/split25/out.txt" "$work/err-split"
kc --resume --split 140M 25 "$work/split25/out.txt" 2> /dev/null
check "--resume of a split output: exit 0" [ $? -eq 0 ]
kc --check --split 140M 25 "$work/split25/out.txt" > /dev/null 2> "$work/err"
check "--resume of a split output completes it" [ $? -eq 0 ]
check "--resume of a split output: every part is whole" [ "$(cat "$work/split25"/out.*.txt | wc -c)" -eq "$whole25" ]
rm -rf "$work/split25"

# The printed command, run by a shell as it stands, completes the file
# whatever its name holds. Control characters are written as $'\n', which
# bash, zsh and ksh read; dash (Debian's sh) runs the commands of the others.
if [ ${#runner[@]} -eq 0 ]; then
    names=("mezera v názvu" "it's \"quoted\"" "-začíná pomlčkou" "čeština ěščřžýáíé" 'dolar $HOME a `hvězda` *'
        $'nový\nřádek')
    for name in "${names[@]}"; do
        shell=sh
        [[ $name == *$'\n'* ]] && shell=bash
        set -m
        (cd "$work" && exec "$cli" 23 -- "$name" 2> "$work/err-name") &
        pid=$!
        set +m
        signal_held "$pid" INT "$work/$name"
        wait "$pid"
        command=$(sed -n 's/^kombinace-cli: Dokončíte ho příkazem: //p' "$work/err-name")
        (cd "$work" && PATH="$(dirname "$cli"):$PATH" "$shell" -c "$command" > /dev/null 2>&1)
        check "run by $shell, '$command' completes '$name'" cmp -s "$work/full23" "$work/$name"
        rm -f "$work/$name"
    done
fi

head -c 54321987 "$work/full23" > "$work/torn.txt"
kc --resume 23 "$work/torn.txt" 2> /dev/null
check "--resume completes a file cut in the middle of a line" cmp -s "$work/full23" "$work/torn.txt"
kc --resume 23 "$work/torn.txt" 2> "$work/err"
check "--resume of a complete file: exit 0" [ $? -eq 0 ]
check "--resume of a complete file says so" grep -q "už je úplný" "$work/err"
check "--resume of a complete file leaves it" cmp -s "$work/full23" "$work/torn.txt"
rm -f "$work/full23" "$work/torn.txt" "$work"/cut*

"$reference" 11 | head -c 20000 > "$work/eleven.txt"
cp "$work/eleven.txt" "$work/eleven.before"
expect_failure "--resume of another length" 2 "nezačíná prvním řádkem" --resume 10 "$work/eleven.txt"
check "--resume of another length leaves the file" cmp -s "$work/eleven.before" "$work/eleven.txt"
printf 'Milý deníčku,\r\ndnes\r\n' > "$work/diary.txt"
expect_failure "--resume of foreign text" 2 "beze změny" --resume 10 "$work/diary.txt"
check "--resume of foreign text leaves the file" [ "$(cat "$work/diary.txt")" = $'Milý deníčku,\r\ndnes\r' ]
expect_failure "--resume of a missing file" 2 "soubor neexistuje, --resume nemá co dokončit" --resume 10 "$work/missing.txt"
check "--resume of a missing file says it in one line" [ "$(wc -l < "$work/err")" -eq 1 ]
check "--resume creates no file" [ ! -e "$work/missing.txt" ]

if [ ${#runner[@]} -eq 0 ]; then
    set -o pipefail
    kc 24 2> "$work/err" | head -c 1000 > /dev/null
    codes=("${PIPESTATUS[@]}")
    set +o pipefail
    check "a closed pipe ends quietly" [ "${codes[0]}" -eq 0 ]
    check "a closed pipe prints no error" bash -c "! grep -q 'kombinace-cli:' '$work/err'"

    # A named pipe is a file the user asked for: a reader that leaves early is a failure.
    mkfifo "$work/fifo"
    head -c 1000 < "$work/fifo" > /dev/null &
    expect_failure "a named pipe whose reader left" 1 "Disk Full" 24 "$work/fifo"
    wait

    # A second Ctrl+C ends at once, even while the first waits for a write
    # that cannot finish (a reader that never reads).
    mkfifo "$work/stuck"
    sleep 60 < "$work/stuck" &
    sleeper=$!
    set -m
    "$cli" 24 "$work/stuck" 2> "$work/err-twice" &
    writer=$!
    set +m
    sleep 0.5
    kill -INT -- "-$writer"
    sleep 0.5
    check "the first Ctrl+C waits for the block being written" kill -0 "$writer"
    kill -INT -- "-$writer"
    wait "$writer"
    check "the second Ctrl+C ends at once" [ $? -eq 130 ]
    check "the second Ctrl+C says what it left" grep -q "Ukončeno hned. Soubor může končit uprostřed řádku; --resume" "$work/err-twice"
    kill "$sleeper" 2> /dev/null
    wait "$sleeper" 2> /dev/null

    # A name cannot forge a message: a newline in it is shown as $'\n'.
    expect_failure "a newline in a name is quoted" 1 "$work/a'\$'\\n''Dogenerováno!/x.txt'" \
        10 "$work/a"$'\n'"Dogenerováno!/x.txt"
    check "a newline in a name starts no line" bash -c "! grep -qx 'Dogenerováno!/x.txt' '$work/err'"
    if command -v script > /dev/null; then
        script -qec "'$cli' 11 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        check "progress on a terminal" grep -q "Položka 2048 z 2048 (100 %)" "$work/tty"
        # A run long enough for its speed: every line that is not the last
        # says how fast and how much longer, and they come at most four a second.
        script -qec "'$cli' 26 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        tr '\r' '\n' < "$work/tty" | grep '^Položka' | sed 's/ *$//' > "$work/tty-lines"
        check "progress with percentage, speed and time left" \
            grep -qE '^Položka [0-9]+ z 67108864 \([0-9]+ %\), [0-9]+ MB/s, zbývá [0-9]+:[0-5][0-9]:[0-5][0-9]$' "$work/tty-lines"
        check "the last progress line: the whole count and 100 %" \
            grep -qE '^Položka 67108864 z 67108864 \(100 %\), [0-9]+ MB/s$' "$work/tty-lines"
        start=$(date +%s%N)
        script -qec "'$cli' 26 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        took=$(( ($(date +%s%N) - start) / 1000000 ))
        shown=$(tr '\r' '\n' < "$work/tty" | grep -c '^Položka')
        check "at most four progress lines a second (got $shown in $took ms)" [ "$shown" -le $((took / 250 + 3)) ]
        rm -f "$work/tty.txt"
        script -qec "'$cli' 12" /dev/null > "$work/tty" 2>&1 < /dev/null
        check "no progress among the lines when they go to the same terminal" bash -c "! grep -q 'Položka' '$work/tty'"
        check "the lines still reach the terminal" grep -q "IIIIIIIIIIII - 4095" "$work/tty"
    fi

    # The system's reasons in the user's language (a Czech locale, where the
    # test set-up could make one).
    if locale -a 2> /dev/null | grep -qix 'cs_CZ.utf8'; then
        LC_ALL=cs_CZ.UTF-8 "$cli" 10 "$work/no-such-folder/x.txt" > /dev/null 2> "$work/err"
        check "a reason in Czech under cs_CZ.UTF-8" grep -qx "kombinace-cli: $work/no-such-folder/x.txt: Adresář nebo soubor neexistuje" "$work/err"
        LC_ALL=C "$cli" 10 "$work/no-such-folder/x.txt" > /dev/null 2> "$work/err"
        check "the same reason in English under C" grep -q ": No such file or directory$" "$work/err"
    else
        echo "cli_checks.sh: no cs_CZ.UTF-8 locale here; the Czech reasons were not checked." >&2
    fi

    # One writer per file: while a run writes (held still by SIGSTOP), a
    # second run, a resume and a check of its file are refused at once.
    shm=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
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
    sleep 0.2
    kill -STOP "$writer"
    kc 12 /dev/null > /dev/null 2> "$work/err"
    check "a second run into /dev/null while another writes it" [ $? -eq 0 ]
    kill -KILL "$writer"
    wait "$writer" 2> /dev/null

    # "Dogenerováno!" and exit 0 come only once the data is on the disk: a
    # sync that fails is a failed run (the library makes fdatasync fail).
    if [ -n "${KOMBINACE_FAILING_SYNC:-}" ]; then
        failing_sync=(env LD_PRELOAD="$KOMBINACE_FAILING_SYNC" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
        "${failing_sync[@]}" "$cli" 12 "$work/unsynced.txt" > /dev/null 2> "$work/err"
        check "a failing sync: exit 1" [ $? -eq 1 ]
        check "a failing sync is a Disk Full" grep -q "Disk Full" "$work/err"
        check "a failing sync: no Dogenerováno!" bash -c "! grep -q 'Dogenerováno!' '$work/err'"
        "$reference" 12 | head -c 20000 > "$work/unsynced.txt"
        "${failing_sync[@]}" "$cli" --resume 12 "$work/unsynced.txt" > /dev/null 2> "$work/err"
        check "a failing sync of a resumed file: exit 1" [ $? -eq 1 ]
        check "a failing sync of a resumed file: no Dogenerováno!" bash -c "! grep -q 'Dogenerováno!' '$work/err'"
    fi
fi

# A reservation refused for lack of quota is no space: the old file stays as it was.
if [ ${#runner[@]} -eq 0 ] && [ -n "${KOMBINACE_QUOTA_FALLOCATE:-}" ]; then
    printf 'precious' > "$work/quota.txt"
    over_quota=(env LD_PRELOAD="$KOMBINACE_QUOTA_FALLOCATE" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
    "${over_quota[@]}" "$cli" 16 "$work/quota.txt" > /dev/null 2> "$work/err"
    check "over quota: exit 1" [ $? -eq 1 ]
    check "over quota: Disk Full" grep -q "Disk Full" "$work/err"
    check "over quota: the old file is as it was" [ "$(cat "$work/quota.txt")" = precious ]
    "${over_quota[@]}" "$cli" 16 "$work/quota-new.txt" > /dev/null 2>&1
    check "over quota: no new file is left" [ ! -e "$work/quota-new.txt" ]
fi

# The process's file size limit (ulimit -f, in KiB) is checked before the old file is touched.
if [ ${#runner[@]} -eq 0 ]; then
    printf 'precious' > "$work/limited.txt"
    (ulimit -f 1000; "$cli" 16 "$work/limited.txt") > /dev/null 2> "$work/err"
    check "a size limit below the file: exit 1" [ $? -eq 1 ]
    check "a size limit below the file: said" grep -q "ulimit -f" "$work/err"
    check "a size limit below the file: the old file is as it was" [ "$(cat "$work/limited.txt")" = precious ]
    (ulimit -f 2000; "$cli" 16 "$work/limited.txt") > /dev/null 2>&1
    check "a size limit above the file: the file" cmp -s "$work/limited.txt" <("$reference" 16)
fi

# The space that counts is that of the file system where the bytes land,
# measured on a small tmpfs of its own (root only).
tiny="$work/tiny"
mkdir "$tiny"
if [ ${#runner[@]} -eq 0 ] && [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m tmpfs "$tiny" 2> /dev/null; then
    echo old > "$tiny/x.txt"
    ln -s "$tiny/x.txt" "$work/link.txt"
    expect_failure "a link to a small file system" 1 "Disk Full" 16 "$work/link.txt"
    check "the linked file keeps its contents" [ "$(cat "$tiny/x.txt")" = old ]
    ln -s "$tiny/new.txt" "$work/dangling.txt"
    expect_failure "a dangling link to a small file system" 1 "Disk Full" 16 "$work/dangling.txt"
    check "no file is left behind the dangling link" [ ! -e "$tiny/new.txt" ]
    expect_failure "the space check covers every part" 1 "Disk Full" --split 100K 16 "$tiny/parts.txt"
    check "no part is made when they cannot all fit" [ -z "$(ls "$tiny" | grep parts)" ]
    truncate -s 100M "$tiny/sparse.txt"
    expect_failure "a sparse file gives back no space" 1 "Disk Full" 16 "$tiny/sparse.txt"
    check "the sparse file is as it was" [ "$(size_of "$tiny/sparse.txt")" -eq 104857600 ]
    kc 16 /proc/self/fd/1 > "$tiny/fd.txt" 2> "$work/err"
    check "/proc/self/fd/1 on the small file system is refused" [ $? -eq 1 ]
    kc 16 > "$tiny/stdout.txt" 2> "$work/err"
    check "standard output on the small file system: exit 1" [ $? -eq 1 ]
    check "standard output on the small file system: refused before writing" [ ! -s "$tiny/stdout.txt" ]
    umount "$tiny"
    # On 880 KiB, 221 parts of 3000 bytes fit as bytes but not as pages: the run is refused,
    # an older part stays as it was, nothing is left and the free space is what it was.
    if mount -t tmpfs -o size=880k tmpfs "$tiny" 2> /dev/null; then
        printf 'precious' > "$tiny/out.001.txt"
        free_before=$(stat -f -c %a "$tiny")
        expect_failure "parts that fit as bytes but not as blocks" 1 "Nedostatek místa" --split 3000 15 "$tiny/out.txt"
        check "the older part is as it was" [ "$(cat "$tiny/out.001.txt")" = precious ]
        check "no part is left" [ "$(ls "$tiny")" = out.001.txt ]
        check "the free space is what it was" [ "$(stat -f -c %a "$tiny")" -eq "$free_before" ]
        umount "$tiny"
    fi
    kc 20 /proc/self/fd/1 > "$work/fd.txt" 2> "$work/err"
    check "/proc/self/fd/1 on a large disk: exit 0" [ $? -eq 0 ]
    "$reference" 20 > "$work/ref"
    check "/proc/self/fd/1 on a large disk: the bytes" cmp -s "$work/ref" "$work/fd.txt"
fi

# ext2 sets nothing aside, so the check counts the blocks that map the data as
# well: with the free space tuned around the output's size, a run is either
# refused before the old file changes or completes exactly, never cut midway.
# tune_free FOLDER BYTES: fills the file system until at most BYTES are free.
tune_free() {
    local k=0 free block chunk
    block=$(stat -f -c %S "$1")
    while :; do
        free=$(($(stat -f -c %a "$1") * block))
        [ "$free" -le "$2" ] && break
        chunk=$((free - $2))
        [ "$chunk" -gt 4194304 ] && chunk=4194304
        k=$((k + 1))
        head -c "$chunk" /dev/zero > "$1/filler.$k" 2> /dev/null || break
    done
}
image="$work/ext2.img"
ext2="$work/ext2"
mkdir -p "$ext2"
size17=$(kc --stats --first 0 17 | tr -d '\r' | sed -n 's/^Přesná velikost: \([0-9]*\) B$/\1/p')
"$reference" 17 > "$work/full17"
if [ ${#runner[@]} -eq 0 ] && [ "$(id -u)" -eq 0 ] && command -v mkfs.ext2 > /dev/null; then
    for block in 1024 4096; do
        outcomes=
        for extra in -4096 0 4096 16384 65536; do
            truncate -s 16M "$image"
            mkfs.ext2 -q -F -b "$block" "$image" > /dev/null 2>&1
            mount -o loop "$image" "$ext2" 2> /dev/null || break
            printf 'precious' > "$ext2/old.txt"
            tune_free "$ext2" $((size17 + extra))
            kc 17 "$ext2/old.txt" 2> "$work/err"
            code=$?
            if [ "$code" -eq 0 ] && cmp -s "$work/full17" "$ext2/old.txt"; then
                outcomes+=" $extra:done"
            elif [ "$code" -eq 1 ] && grep -q "Nedostatek místa" "$work/err" && [ "$(cat "$ext2/old.txt")" = precious ]; then
                outcomes+=" $extra:refused"
            else
                outcomes+=" $extra:BROKEN"
                fail "ext2, $block-byte blocks, $extra bytes beside the output: exit $code, $(cat "$work/err")"
            fi
            umount "$ext2"
        done
        echo "ext2 with $block-byte blocks, free space beside the output's size:$outcomes"
        check "ext2, $block-byte blocks: exactly enough space for the data is refused" bash -c "[[ '$outcomes' == *' 0:refused'* ]]"
        check "ext2, $block-byte blocks: 64 KiB to spare completes" bash -c "[[ '$outcomes' == *' 65536:done'* ]]"
    done
    rm -f "$image"
fi

# A file system without reservation (ext2) that fills up during the run, on a
# loop image of its own (root only): the file ends on its last whole line, the
# message counts its lines and names the command that completes it, and that
# command completes it once there is space again.
image="$work/ext2.img"
ext2="$work/ext2"
mkdir -p "$ext2"
if [ ${#runner[@]} -eq 0 ] && [ "$(id -u)" -eq 0 ] && command -v mkfs.ext2 > /dev/null &&
    truncate -s 128M "$image" && mkfs.ext2 -q -F -b 4096 "$image" > /dev/null 2>&1 &&
    mount -o loop "$image" "$ext2" 2> /dev/null; then
    target="$ext2/out.txt"
    start_held "$target" --last 1999999 26 "$target" 2> "$work/err"
    dd if=/dev/zero of="$ext2/filler" bs=1M 2> /dev/null
    kill -CONT "$writer"
    wait "$writer"
    check "a disk that fills during the run: exit 1" [ $? -eq 1 ]
    check "a disk that fills during the run: Disk Full" grep -q "^kombinace-cli: Disk Full" "$work/err"
    lines=$(sed -n 's/.*není úplný (řádků: \([0-9]*\) z 2000000).*/\1/p' "$work/err")
    check "a disk that fills during the run: the message counts the lines" [ "${lines:-0}" -gt 0 ]
    check "a disk that fills during the run: the file holds those lines" [ "$(wc -l < "$target")" -eq "${lines:--1}" ]
    check "a disk that fills during the run: the file ends on a whole line" \
        [ "$(tail -c 2 "$target" | od -An -c | tr -d ' ')" = '\r\n' ]
    check "a disk that fills during the run: the lines are the output's" \
        cmp -s "$target" <("$reference" 26 0 "${lines:-0}")
    command=$(sed -n 's/^kombinace-cli: Dokončíte ho příkazem: kombinace-cli //p' "$work/err")
    check "a disk that fills during the run: the command" [ "$command" = "--resume --last 1999999 26 $target" ]
    rm "$ext2/filler"
    eval "kc $command" 2> /dev/null
    check "the printed command completes the file" [ $? -eq 0 ]
    check "the completed file is exact" cmp -s "$target" <("$reference" 26 0 2000000)
    umount "$ext2"
fi
rm -f "$image"

summary
