#!/usr/bin/env bash
# Black-box checks of kombinace-cli: bytes, statistics, messages and exit codes.
# Usage: cli_checks.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
set -u
cli=$1
reference=$2
shift 2
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

kc() { "${runner[@]}" "$cli" "$@"; }
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { local name=$1; shift; if "$@"; then pass; else fail "$name"; fi; }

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
stats_bytes() { kc --stats "$1" | od -An -c | tr -s ' \n' ' '; }
expected_bytes() { printf '%s' "$1" | od -An -c | tr -s ' \n' ' '; }
check "--stats 8" [ "$(stats_bytes 8)" = "$(expected_bytes "Počet kombinací: 256,${eol}Přibližná velikost: 0.00 MB${eol}")" ]
check "--stats 10" [ "$(stats_bytes 10)" = "$(expected_bytes "Počet kombinací: 1024,${eol}Přibližná velikost: 0.02 MB${eol}")" ]
check "--stats 16" [ "$(stats_bytes 16)" = "$(expected_bytes "Počet kombinací: 65536,${eol}Přibližná velikost: 1.63 MB${eol}")" ]
check "--stats 32" [ "$(stats_bytes 32)" = "$(expected_bytes "Počet kombinací: 4294967296,${eol}Přibližná velikost: 192512.00 MB${eol}")" ]
check "--version" bash -c "'${runner[*]:-env}' '$cli' --version | head -n 1 | grep -qx 'kombinace-cli [0-9]*\.[0-9]*\.[0-9]*.\\?'"
check "--help" bash -c "'${runner[*]:-env}' '$cli' --help | grep -q 'kombinace-cli --stats'"

mkdir "$work/folder"
touch "$work/plain"
expect_failure "a folder as FILE" 1 "Access denied" 10 "$work/folder"
expect_failure "the path is shown" 1 "$work/folder" 10 "$work/folder"
expect_failure "a path below a regular file" 1 "Access denied" 10 "$work/plain/out.txt"
if [ -e /dev/full ] && [ ${#runner[@]} -eq 0 ]; then
    expect_failure "a full device" 1 "Disk Full" 16 /dev/full
fi

for bad in 7 33 0 -3 abc 1.5 "" 99999999999999999999; do
    expect_failure "length '$bad'" 2 "Použití" "$bad" "$work/never.txt"
done
expect_failure "an unknown option" 2 "Neznámá volba" --fast 10 "$work/never.txt"
expect_failure "a stray argument" 2 "Přebytečný argument" 10 "$work/never.txt" extra
expect_failure "no length" 2 "Chybí délka" 
expect_failure "--stats with a bad length" 2 "mimo rozsah" --stats 40
expect_failure "--resume without a file" 2 "potřebuje SOUBOR" --resume 10
expect_failure "--resume to standard output" 2 "potřebuje SOUBOR" --resume 10 -
expect_failure "--resume with --stats" 2 "nejdou spojit" --resume --stats 10 "$work/never.txt"
check "bad arguments create no file" [ ! -e "$work/never.txt" ]

# Interruptions end on a whole line, say how to complete the file, and
# --resume completes it. Wine turns SIGINT into the console's Ctrl+C.
"$reference" 23 > "$work/full23"
size_of() { stat -c %s "$1"; }
# The run is a job of its own (set -m), so that SIGINT reaches it and the
# signal goes to its whole process group (a runner's too).
interrupt_run() { # interrupt_run SIGNAL FILE: a run of 23 stopped by SIGNAL once 16 MiB are written
    set -m
    kc 23 "$2" 2> "$work/err-$1" &
    local pid=$!
    set +m
    for _ in $(seq 2000); do
        [ -f "$2" ] && [ "$(size_of "$2")" -ge 16777216 ] && break
        sleep 0.005
    done
    kill "-$1" -- "-$pid"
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
        grep -qF "Dokončíte ho příkazem: kombinace-cli --resume 23 '$cut'" "$work/err-$sig"
done
kc --resume 23 "$work/cut INT.txt" 2> "$work/err"
check "--resume after SIGINT: exit 0" [ $? -eq 0 ]
check "--resume after SIGINT completes the output" cmp -s "$work/full23" "$work/cut INT.txt"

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
expect_failure "--resume of a missing file" 1 "Access denied" --resume 10 "$work/missing.txt"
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
    "$cli" 24 "$work/stuck" 2> /dev/null &
    writer=$!
    set +m
    sleep 0.5
    kill -INT -- "-$writer"
    sleep 0.5
    check "the first Ctrl+C waits for the block being written" kill -0 "$writer"
    kill -INT -- "-$writer"
    wait "$writer"
    check "the second Ctrl+C ends at once" [ $? -eq 130 ]
    kill "$sleeper" 2> /dev/null
    wait "$sleeper" 2> /dev/null

    # A name cannot forge a message: a newline in it is shown as $'\n'.
    expect_failure "a newline in a name is quoted" 1 "$work/a'\$'\\n''Dogenerováno!/x.txt'" \
        10 "$work/a"$'\n'"Dogenerováno!/x.txt"
    check "a newline in a name starts no line" bash -c "! grep -qx 'Dogenerováno!/x.txt' '$work/err'"
    if command -v script > /dev/null; then
        script -qec "'$cli' 11 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        check "progress on a terminal" grep -q "Položka 2048 z 2048" "$work/tty"
    fi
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
    truncate -s 100M "$tiny/sparse.txt"
    expect_failure "a sparse file gives back no space" 1 "Disk Full" 16 "$tiny/sparse.txt"
    check "the sparse file is as it was" [ "$(size_of "$tiny/sparse.txt")" -eq 104857600 ]
    kc 16 /proc/self/fd/1 > "$tiny/fd.txt" 2> "$work/err"
    check "/proc/self/fd/1 on the small file system is refused" [ $? -eq 1 ]
    umount "$tiny"
    kc 20 /proc/self/fd/1 > "$work/fd.txt" 2> "$work/err"
    check "/proc/self/fd/1 on a large disk: exit 0" [ $? -eq 0 ]
    "$reference" 20 > "$work/ref"
    check "/proc/self/fd/1 on a large disk: the bytes" cmp -s "$work/ref" "$work/fd.txt"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
