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

printf 'older contents that are longer than the new file will be................' > "$work/old.txt"
kc 8 "$work/old.txt" 2> /dev/null
"$reference" 8 > "$work/ref"
check "an existing file is replaced" cmp -s "$work/ref" "$work/old.txt"

czech="$work/Příliš žluťoučký kůň úpěl ďábelské ódy.txt"
kc 9 "$czech" 2> /dev/null
"$reference" 9 > "$work/ref"
check "a Czech file name" cmp -s "$work/ref" "$czech"

stats() { kc --stats "$1" | tr -d '\r'; }
check "--stats 8" [ "$(stats 8)" = $'Počet kombinací: 256,\nPřibližná velikost: 0.00 MB' ]
check "--stats 10" [ "$(stats 10)" = $'Počet kombinací: 1024,\nPřibližná velikost: 0.02 MB' ]
check "--stats 16" [ "$(stats 16)" = $'Počet kombinací: 65536,\nPřibližná velikost: 1.63 MB' ]
check "--stats 32" [ "$(stats 32)" = $'Počet kombinací: 4294967296,\nPřibližná velikost: 192512.00 MB' ]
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
check "bad arguments create no file" [ ! -e "$work/never.txt" ]

if [ ${#runner[@]} -eq 0 ]; then
    set -o pipefail
    kc 24 2> "$work/err" | head -c 1000 > /dev/null
    codes=("${PIPESTATUS[@]}")
    set +o pipefail
    check "a closed pipe ends quietly" [ "${codes[0]}" -eq 0 ]
    check "a closed pipe prints no error" bash -c "! grep -q 'kombinace-cli:' '$work/err'"
    if command -v script > /dev/null; then
        script -qec "'$cli' 11 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        check "progress on a terminal" grep -q "Položka 2048 z 2048" "$work/tty"
    fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
