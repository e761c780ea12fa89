#!/usr/bin/env bash
# Signals end a run on a whole line, the printed command completes it, and --resume refuses what is no beginning of the output; pipes.
# Usage: cli_resume.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
source "$(dirname "$0")/common.sh"

# writing PID: the process is in write(2) (x86-64 system call 1), where a reader that never reads holds it.
writing() { local call; read -r call _ < "/proc/$1/syscall" 2> /dev/null && [ "$call" = 1 ]; }

# Interruptions end on a whole line, say how to complete the file, and
# --resume completes it. Wine turns SIGINT into the console's Ctrl+C.
"$reference" 23 > "$work/full23"
# The run is a job of its own (set -m), so that SIGINT reaches it and the
# signal goes to its whole process group (a runner's too).
interrupt_run() { # interrupt_run SIGNAL FILE [OPTIONS]: a run of 23 stopped by SIGNAL once 16 MiB are written
    set -m
    # Not through kc: a shell between would take the signal and end first. Each
    # block waits 1 ms, so that a busy machine cannot finish the run before the signal.
    faulted_env "write=1"
    "${faulted[@]}" "${runner[@]}" "$cli" "${@:3}" 23 "$2" 2> "$work/err-$1" &
    local pid=$!
    set +m
    for _ in $(seq 2000); do
        [ -f "$2" ] && [ "$(size_of "$2")" -ge 16777216 ] && break
        sleep 0.005
    done
    signal_held "$pid" "$1"
    wait "$pid"
}
if native; then signals="INT:130 TERM:143 HUP:129"; else signals="INT:130"; fi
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

# Where PATH does not find the program, the command names it by its full path,
# and completes the file from any other folder.
(
    export PATH=/usr/bin:/bin
    unset WINEPATH
    interrupt_run INT "$work/far cut.txt"
)
command=$(tr -d '\r' < "$work/err-INT" | sed -n 's/^kombinace-cli: Dokončíte ho příkazem: //p')
program_word=${command%% --resume *}
by_path=
if native; then
    [ "$program_word" = "$cli" ] || [ "$program_word" = "'$cli'" ] && by_path=yes
    (cd / && env PATH=/usr/bin:/bin sh -c "$command" > /dev/null 2>&1)
else
    [[ $program_word == *'\kombinace-cli.exe'* ]] && by_path=yes
    # A batch file holds the line as typed: Wine would quote an argument of cmd /c once more.
    printf '@%s\r\n' "$command" > "$work/resume.bat"
    (cd / && env -u WINEPATH wine cmd /c "$(winepath -w "$work/resume.bat" 2> /dev/null)" > /dev/null 2>&1)
fi
check "without the program on PATH, the command names it by its path: $command" [ -n "$by_path" ]
check "the command by the program's path completes the file from another folder" cmp -s "$work/full23" "$work/far cut.txt"
rm -f "$work/far cut.txt"

# A split output stopped while its second part is written goes on from there.
# n = 25 (1.3 GB in nine parts) leaves a fast build plenty to write after the
# second part has begun, however slowly this loop sees it on a busy machine.
mkdir "$work/split25"
whole25=$(kc --stats --first 0 25 | tr -d '\r' | sed -n 's/^Přesná velikost: \([0-9]*\) B\( (.*)\)\?$/\1/p')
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
check "a split run stopped: no empty part is left" [ -z "$(find "$work/split25" -name 'out.*.txt' -empty)" ]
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
if native; then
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

# A file cut anywhere inside a line of the longest kind (n = 32, a ten-digit
# number: 47 bytes) is completed, whatever the cut's length: the resume's look
# at the file's tail reaches back over two whole lines of any length.
kc --first 4294967000 32 "$work/ten-digits-ref.txt" 2> /dev/null
for cut in 1 9 23 40 45 46; do
    head -c $((100 * 47 + cut)) "$work/ten-digits-ref.txt" > "$work/ten-digits.txt"
    kc --resume --first 4294967000 32 "$work/ten-digits.txt" 2> /dev/null
    check "--resume completes an n = 32 file cut $cut bytes into a ten-digit line" \
        cmp -s "$work/ten-digits-ref.txt" "$work/ten-digits.txt"
done
rm -f "$work"/ten-digits*

# Text after the last line of a range is not the output's, even the beginning
# of the line that would follow it: the resume refuses and leaves it.
kc --last 999 23 "$work/range.txt" 2> /dev/null
for more in $'poznámka\r\n' "$(kc --first 1000 --last 1000 23 2> /dev/null | head -c 12)"; do
    cp "$work/range.txt" "$work/range-more.txt"
    printf '%s' "$more" >> "$work/range-more.txt"
    cp "$work/range-more.txt" "$work/range-before.txt"
    kc --resume --last 999 23 "$work/range-more.txt" 2> "$work/err"
    check "--resume of a --last range with more text after it: exit 2" [ $? -eq 2 ]
    check "--resume of a --last range with more text after it leaves the file" \
        cmp -s "$work/range-before.txt" "$work/range-more.txt"
done
rm -f "$work"/range*.txt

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

if native; then
    set -o pipefail
    kc 24 2> "$work/err" | head -c 1000 > /dev/null
    codes=("${PIPESTATUS[@]}")
    set +o pipefail
    check "a closed pipe ends quietly" [ "${codes[0]}" -eq 0 ]
    check "a closed pipe prints no error" not grep -q 'kombinace-cli:' "$work/err"

    # A named pipe is a file the user asked for: a reader that leaves early is a failure.
    mkfifo "$work/fifo"
    head -c 1000 < "$work/fifo" > /dev/null &
    reader=$!
    expect_failure "a named pipe whose reader left" 1 "Disk Full" 24 "$work/fifo"
    wait "$reader"

    # A second Ctrl+C ends at once, even while the first waits for a write
    # that cannot finish (a reader that never reads).
    mkfifo "$work/stuck"
    sleep 60 < "$work/stuck" &
    sleeper=$!
    set -m
    "$cli" 24 "$work/stuck" 2> "$work/err-twice" &
    writer=$!
    set +m
    wait_for writing "$writer"
    kill -INT -- "-$writer"
    # That it goes on waiting can only be seen by waiting a little.
    sleep 0.3
    check "the first Ctrl+C waits for the block being written" kill -0 "$writer"
    kill -INT -- "-$writer"
    wait "$writer"
    check "the second Ctrl+C ends at once" [ $? -eq 130 ]
    check "the second Ctrl+C says what it left" grep -q "Ukončeno hned. Soubor může končit uprostřed řádku; --resume" "$work/err-twice"
    kill "$sleeper" 2> /dev/null
    wait "$sleeper" 2> /dev/null
fi

# A power cut can keep a file's length and later blocks while it loses earlier ones, unsynced:
# whole blocks of zeros among the output's bytes are lost lines, written again, and so are the
# sectors of a block that a cut tore (the disk writes a block's 512-byte sectors one by one);
# zeros anywhere else, or foreign bytes after them, are refused and change nothing.
"$reference" 14 > "$work/full14"
for case in "0 1 plain completed" "2 1 plain completed" "2 3 plain completed" "0 0 to-a-block-end completed" \
    "0 0 torn-sectors completed" "1 1 foreign refused" "0 0 shifted refused"; do
    read -r block count how expected <<< "$case"
    cp "$work/full14" "$work/lost.txt"
    case $how in
    foreign) printf 'Milý deníčku' | dd of="$work/lost.txt" bs=1 seek=20000 conv=notrunc status=none ;;
    shifted) printf '\0%.0s' $(seq 3000) | dd of="$work/lost.txt" bs=1 seek=100 conv=notrunc status=none ;;
    # A resumed file's writes lost from the cut on, to the end of that block, the later blocks kept.
    to-a-block-end) dd if=/dev/zero of="$work/lost.txt" bs=1 seek=29991 count=2777 conv=notrunc status=none ;;
    # Two sectors of a block lost, the block's later sectors and the blocks after it kept.
    torn-sectors) dd if=/dev/zero of="$work/lost.txt" bs=512 seek=161 count=2 conv=notrunc status=none ;;
    esac
    [ "$count" -gt 0 ] && dd if=/dev/zero of="$work/lost.txt" bs=4096 seek="$block" count="$count" conv=notrunc status=none
    cp "$work/lost.txt" "$work/lost.before"
    kc --resume 14 "$work/lost.txt" > /dev/null 2> "$work/err"
    code=$?
    if [ "$expected" = completed ]; then
        check "blocks $block+$count ($how) lost to a power cut: the resume completes the file" cmp -s "$work/full14" "$work/lost.txt"
    else
        check "zeros that are no lost blocks ($how): refused, exit $code" [ "$code" -eq 2 ]
        check "zeros that are no lost blocks ($how): the file as it was" cmp -s "$work/lost.before" "$work/lost.txt"
    fi
done
rm -f "$work/full14" "$work/lost.txt" "$work/lost.before"

# A set whose first part holds all its lines and the zero bytes a crash left
# after them, or is whole while the parts after it are missing, goes on where it must.
mkdir "$work/sets"
for shape in "ends in zero bytes" "is followed by nothing"; do
    rm -f "$work/sets"/*
    kc --split 100K 16 "$work/sets/s.txt" 2> /dev/null
    find "$work/sets" -name 's.*.txt' ! -name s.001.txt -delete
    [ "$shape" = "ends in zero bytes" ] && head -c 4096 /dev/zero >> "$work/sets/s.001.txt"
    kc --resume --split 100K 16 "$work/sets/s.txt" > /dev/null 2> "$work/err"
    check "a set whose first part $shape: resumed to the whole set" cmp -s <(cat "$work/sets"/s.*.txt) <("$reference" 16)
done
# A power cut can keep the names of a new set's later parts, still empty, and lose the first one's.
rm -f "$work/sets"/*
kc --split 100K 16 "$work/sets/s.txt" 2> /dev/null
rm "$work/sets/s.001.txt"
find "$work/sets" -name 's.*.txt' -exec truncate -s 0 {} +
kc --resume --split 100K 16 "$work/sets/s.txt" > /dev/null 2> "$work/err"
check "a set that lost its first part's name: resumed to the whole set" cmp -s <(cat "$work/sets"/s.*.txt) <("$reference" 16)

summary
