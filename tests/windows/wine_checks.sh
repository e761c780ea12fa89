#!/usr/bin/env bash
# kombinace-cli.exe under Wine: the common checks, then what is Windows' own.
# Usage: wine_checks.sh CLI_EXE REFERENCE_LINES SHARECHECK_EXE WINEPREFIX CLI_CHECKS_FOLDER HOLDFILE_EXE
set -u
cli=$1
reference=$2
sharecheck=$3
export WINEPREFIX=$4
cli_checks=$5
holdfile=$6
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT

# The first start makes the prefix; later runs reuse it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot --init > /dev/null 2>&1
fi
# One wineserver for every check, kept until the end. Otherwise each of the
# hundreds of runs below may start as the server of the one before ends, and
# a run that connects in that moment loses its connection ("wine client
# error:0: recvmsg: Connection reset by peer") and ends with 1.
timeout 60 wineserver --wait
wineserver -p

# The CLI's topic checks, with Wine as their runner.
common=0
for topic in "$cli_checks"/cli_*.sh; do
    echo "$(basename "$topic") under Wine:"
    bash "$topic" "$cli" "$reference" wine || common=1
done

source "$(dirname "$0")/../common/checks.sh"
source "$(dirname "$0")/../common/runbound.sh"
bound_runs hang_ends_the_check
expect_failure() {
    local name=$1 code=$2 text=$3
    shift 3
    wine "$cli" "$@" > /dev/null 2> "$work/err"
    local got=$?
    if [ "$got" -ne "$code" ]; then fail "$name: exit $got, wanted $code"; return; fi
    if ! grep -qF -- "$text" "$work/err"; then fail "$name: no '$text' in: $(cat "$work/err")"; return; fi
    pass
}

for attribute in r h s; do
    echo "contents" > "$work/protected-$attribute.txt"
    wine cmd /c attrib "+$attribute" "Z:${work//\//\\}\\protected-$attribute.txt" > /dev/null 2>&1
    expect_failure "a file with attribute $attribute" 1 "Access denied" 10 "$work/protected-$attribute.txt"
    [ "$(cat "$work/protected-$attribute.txt")" = "contents" ] && pass || fail "the file with attribute $attribute was changed"
done

expect_failure "a full device" 1 "Disk Full" 16 /dev/full
# The help says what a Windows user does to stop a run, not POSIX signals.
wine "$cli" --help 2> /dev/null | tr -d '\r' > "$work/help"
grep -q "130 Ctrl+C, 149 Ctrl+Break, 129 zavření konzole" "$work/help" && ! grep -q "SIGTERM" "$work/help" && pass ||
    fail "the Windows --help speaks of: $(grep '128+N' "$work/help")"

long="$work/$(printf 'dlouhá-složka-%.0s' 1 2 3 4 5 6 7 8 9 10)"
long="$long/$(printf 'ještě-delší-%.0s' 1 2 3 4 5 6 7 8 9 10)"
mkdir -p "$long"
"$reference" 8 > "$work/ref8"
wine "$cli" 8 "$long/výstup.txt" 2> /dev/null
cmp -s "$work/ref8" "$long/výstup.txt" && pass || fail "a path of ${#long} characters"

# check_sharing WHAT FILE MIN_SIZE ARGS...: while kombinace-cli ARGS writes FILE
# (once it is larger than MIN_SIZE), another program may read it but not change it.
check_sharing() {
    local what=$1 file=$2 min_size=$3
    shift 3
    wine "$cli" "$@" 2> "$work/writer-err" &
    local writer=$!
    for _ in $(seq 200); do
        [ -f "$file" ] && [ "$(stat -c %s "$file")" -gt "$min_size" ] && break
        sleep 0.05
    done
    if wine "$sharecheck" "$file" > "$work/share" 2>&1; then
        if kill -0 "$writer" 2> /dev/null; then pass; else fail "$what ended before the file could be checked"; fi
    else
        fail "sharing while $what: $(cat "$work/share")"
    fi
    # Another run of kombinace is told why in Czech, not "Sharing violation".
    expect_failure "a second run while $what" 1 "jiný běh kombinace" 26 "$file"
    expect_failure "a check while $what" 1 "právě zapisuje" --check 26 "$file"
    kill -0 "$writer" 2> /dev/null && pass || fail "$what ended before the second run was refused: $(cat "$work/writer-err")"
    kill "$writer" 2> /dev/null
    wait "$writer" 2> /dev/null
    rm -f "$file"
}
check_sharing "writing" "$work/big.txt" 0 26 "$work/big.txt"
"$reference" 26 2> /dev/null | head -c 1000000 > "$work/part.txt"
check_sharing "resuming" "$work/part.txt" 1000000 --resume 26 "$work/part.txt"

# Standard output that cmd.exe opened is locked as a named file is, both ways
# round. (Standard output that a Unix shell opened for Wine is a descriptor
# that Wine lets no Windows program lock; cmd.exe opens a Windows file.)
# in_cmd BATCH LINE: runs LINE as a batch file of cmd.exe in the work folder.
in_cmd() {
    printf '%s\r\n' "$2" > "$work/$1"
    (cd "$work" && wine cmd /c "$1" > /dev/null 2>&1)
}
# exact_once_let_go LENGTH FILE: the check of a file that a run has just
# written; wineserver lets go of a process's handles a moment after the process
# has ended, and a check in that moment finds the file still open for writing,
# so that answer is asked again.
exact_once_let_go() {
    for _ in $(seq 50); do
        wine "$cli" --check "$1" "$2" > /dev/null 2> "$work/check-err" && return 0
        grep -q "právě zapisuje" "$work/check-err" || return 1
        sleep 0.1
    done
    return 1
}
cp "$cli" "$work/kombinace-cli.exe"
set -m
in_cmd stdout.bat 'kombinace-cli.exe 26 > stdout.txt' &
writer=$!
set +m
for _ in $(seq 400); do [ -s "$work/stdout.txt" ] && break; sleep 0.05; done
hold_group_still "$writer"
cp "$work/stdout.txt" "$work/before.txt"
expect_failure "a run naming a file that another run writes as its standard output" 1 "jiný běh kombinace" 20 "$work/stdout.txt"
cmp -s "$work/before.txt" "$work/stdout.txt" && pass || fail "the refused run changed the file of standard output"
kill -CONT -- "-$writer"
wait "$writer"
exact_once_let_go 26 "$work/stdout.txt" && pass || fail "the file of the run into standard output is not exact"
wine "$cli" 24 "$work/named.txt" 2> /dev/null &
writer=$!
for _ in $(seq 400); do [ -s "$work/named.txt" ] && break; sleep 0.05; done
hold_still "$writer"
cp "$work/named.txt" "$work/before.txt"
in_cmd append.bat 'kombinace-cli.exe 20 >> named.txt'
cmp -s "$work/before.txt" "$work/named.txt" && pass || fail "a run appending to a file that another run writes changed it"
kill -CONT "$writer"
wait "$writer"
exact_once_let_go 24 "$work/named.txt" && pass || fail "the named run's file is not exact: $(cat "$work/check-err")"
rm -f "$work/stdout.txt" "$work/named.txt" "$work/before.txt" "$work"/*.bat "$work/kombinace-cli.exe"

# Two runs started together on a new name: one writes the file, the other is
# refused and removes nothing.
broken=0
for round in $(seq 25); do
    rm -f "$work/race.txt"
    wine "$cli" 10 "$work/race.txt" > /dev/null 2> "$work/race-a" &
    a=$!
    wine "$cli" 10 "$work/race.txt" > /dev/null 2> "$work/race-b" &
    b=$!
    wait "$a"
    code_a=$?
    wait "$b"
    code_b=$?
    if { [ "$code_a" -eq 0 ] || [ "$code_b" -eq 0 ]; } && ! exact_once_let_go 10 "$work/race.txt"; then
        broken=$((broken + 1))
        echo "race round $round: exits $code_a and $code_b, and the file is not the output: $(tr -d '\r' < "$work/check-err")" >&2
    fi
done
[ "$broken" -eq 0 ] && pass || fail "two runs on one new name: $broken of 25 rounds lost the file"

# A device is never mistaken for a file: NUL-type names with any extension or
# case are refused (COM1 and AUX would reach the machine's serial port here);
# the bare NUL stays the null device.
for name in nul.txt NUL.log "nul .txt" "nul.txt." "nul:" "NUL:.txt" "COM¹.txt" "LPT².txt" CONIN\$ CONOUT\$ "conout\$.txt"; do
    (cd "$work" && wine "$cli" 10 "$name" > /dev/null 2> "$work/err")
    code=$?
    [ "$code" -eq 1 ] && grep -q "patří zařízení, ne souboru" "$work/err" && pass ||
        fail "the device name '$name': exit $code, $(tr -d '\r' < "$work/err")"
done
(cd "$work" && wine "$cli" --split 5K 10 nul.txt > /dev/null 2> "$work/err")
code=$?
[ "$code" -eq 1 ] && grep -q "patří zařízení" "$work/err" && pass || fail "a split set named like a device: exit $code"
(cd "$work" && wine "$cli" 10 NUL > /dev/null 2>&1)
[ $? -eq 0 ] && pass || fail "the bare NUL is refused"

# An old file is replaced by a new one beside it, which takes its name only
# when complete; a name with a trailing dot is the name Windows writes, for
# the parts of a split set and their strays too.
"$reference" 12 > "$work/replaced.txt"
wine "$cli" 10 "$work/replaced.txt" > /dev/null 2>&1
"$reference" 10 | cmp -s - "$work/replaced.txt" && [ -z "$(find "$work" -maxdepth 1 -name ".replaced.txt.??????.kombinace")" ] && pass ||
    fail "an old file replaced under Windows: $(ls -a "$work" | tr '\n' ' ')"
# A file that other names (hard links) reach is replaced too: the name gets the output, the
# other name keeps the old content, and the run says so before it writes.
"$reference" 12 > "$work/linked.txt"
ln -f "$work/linked.txt" "$work/other-name.txt"
wine "$cli" 10 "$work/linked.txt" > /dev/null 2> "$work/err"
check "a file with another name is replaced" cmp -s <("$reference" 10) "$work/linked.txt"
check "its other name keeps the old content" cmp -s <("$reference" 12) "$work/other-name.txt"
check "and the run says so before it writes" grep -q "Další jména, která vedou ke starému souboru .*linked.txt.* (pevné odkazy: 1)" "$work/err"
[ -z "$(find "$work" -maxdepth 1 -name ".linked.txt.*")" ] && pass || fail "a replaced file left a replacement"
rm -f "$work/linked.txt" "$work/other-name.txt"

# A file that another program holds open so that it cannot be removed cannot be replaced: that is
# found before the first line, and the file and its folder are left as they were.
"$reference" 12 > "$work/viewed.txt"
mkfifo "$work/viewer-input"
wine "$holdfile" "$work/viewed.txt" < "$work/viewer-input" > "$work/viewer" 2>&1 &
viewer=$!
exec 7> "$work/viewer-input"
for _ in $(seq 600); do grep -q held "$work/viewer" && break; sleep 0.1; done
expect_failure "a file that another program holds" 1 "má otevřený jiný program" 10 "$work/viewed.txt"
check "the held file is as it was" cmp -s <("$reference" 12) "$work/viewed.txt"
[ -z "$(find "$work" -maxdepth 1 -name ".viewed.txt.*")" ] && pass || fail "a refused run left a replacement"
exec 7>&-
wait "$viewer"
wine "$cli" 10 "$work/viewed.txt" > /dev/null 2>&1
check "once let go, it is replaced" cmp -s <("$reference" 10) "$work/viewed.txt"
rm -f "$work/viewed.txt" "$work/viewer-input" "$work/viewer"

# A program that opens the old file during the run (as the C runtime's fopen does: others may
# read and write, not remove) keeps the complete new file from its place at the end. The run
# tries again for a few seconds; a program that lets go meanwhile lets it end as usual, one that
# does not leaves the old file as it was and the new one beside it, named, with the command that
# puts it in place once the file is closed.
# wait_for_a_replacement_of NAME: until the replacement of the work folder's NAME has bytes (30 s at most).
wait_for_a_replacement_of() {
    for _ in $(seq 600); do
        [ -s "$(find "$work" -maxdepth 1 -name ".$1.*.kombinace" | head -n 1)" ] && return 0
        sleep 0.05
    done
    return 1
}
# opened_during_the_run N: starts the run over mid.txt and opens the file once its replacement has bytes.
opened_during_the_run() {
    "$reference" 12 > "$work/mid.txt"
    rm -f "$work/viewer-input" "$work/viewer"
    mkfifo "$work/viewer-input"
    wine "$cli" "$1" "$work/mid.txt" > /dev/null 2> "$work/err" &
    run=$!
    wait_for_a_replacement_of mid.txt
    # Held while the other program opens the file, however fast the run.
    hold_still "$run"
    wine "$holdfile" "$work/mid.txt" < "$work/viewer-input" > "$work/viewer" 2>&1 &
    viewer=$!
    exec 7> "$work/viewer-input"
    for _ in $(seq 600); do grep -q held "$work/viewer" && break; sleep 0.1; done
    kill -CONT "$run"
}
opened_during_the_run 23
wait "$run"
code=$?
exec 7>&-
wait "$viewer"
check "a file opened by another program during the run: the run ends with 1 (got $code), saying so in Windows' words" \
    bash -c "[ $code -eq 1 ] && grep -q 'je otevřen v jiném programu, a proto ho zatím nejde nahradit; zkouším to znovu' '$work/err' && grep -q 'Soubor je otevřen v jiném programu' '$work/err'"
check "and the old file is as it was" cmp -s <("$reference" 12) "$work/mid.txt"
check "and the complete new file beside it is named" \
    bash -c "grep -q 'nový soubor .*\.mid\.txt\..*\.kombinace, který ho nahradí, má všechny řádky (8388608 z 8388608)' '$work/err' && cmp -s <('$reference' 23) \"\$(find '$work' -maxdepth 1 -name '.mid.txt.*.kombinace')\""
command=$(sed -n 's/^kombinace-cli: Dokončíte ho příkazem: //p' "$work/err" | tr -d '\r')
check "and the command that puts it in place is printed" [ -n "$command" ]
wine "$cli" --resume 23 "$work/mid.txt" > /dev/null 2>&1
check "once the file is closed, the resume puts the new file in its place" \
    bash -c "cmp -s <('$reference' 23) '$work/mid.txt' && [ -z \"\$(find '$work' -maxdepth 1 -name '.mid.txt.*')\" ]"
opened_during_the_run 23
for _ in $(seq 600); do grep -q "zkouším to znovu" "$work/err" && break; sleep 0.05; done
exec 7>&-
wait "$viewer"
wait "$run"
code=$?
check "a program that lets the file go within the retries: the run ends as usual (exit $code)" \
    bash -c "[ $code -eq 0 ] && grep -q Dogenerováno '$work/err' && cmp -s <('$reference' 23) '$work/mid.txt' && [ -z \"\$(find '$work' -maxdepth 1 -name '.mid.txt.*')\" ]"
rm -f "$work/mid.txt" "$work/viewer-input" "$work/viewer"

# The user may move the old file during the run (it is held sharing its removal); a newer file
# put under the name meanwhile is never replaced, and the run says where its output is.
"$reference" 12 > "$work/mid.txt"
wine "$cli" 23 "$work/mid.txt" > /dev/null 2> "$work/err" &
run=$!
wait_for_a_replacement_of mid.txt
hold_still "$run"
mv "$work/mid.txt" "$work/kept.txt"
printf 'NEWER' > "$work/mid.txt"
kill -CONT "$run"
wait "$run"
code=$?
check "a newer file put under the name during the run: the run fails (exit $code), saying where the output is" \
    bash -c "[ $code -eq 1 ] && grep -q 'Jiný program mezitím starý soubor přesunul' '$work/err' && grep -q 'zůstal v souboru .*\.mid\.txt\..*\.kombinace' '$work/err'"
check "and the newer file, the moved old one and the output stay as they are" \
    bash -c "[ \"\$(cat '$work/mid.txt')\" = NEWER ] && cmp -s <('$reference' 12) '$work/kept.txt' && cmp -s <('$reference' 23) \"\$(find '$work' -maxdepth 1 -name '.mid.txt.*.kombinace')\""
rm -f "$work/mid.txt" "$work/kept.txt" "$work"/.mid.txt.*
# A stopped run's replacement carries the identity of the file it was made for (in a named
# stream): a resume never puts it over a newer file that came under the name since the stop.
"$reference" 12 > "$work/mid.txt"
wine "$cli" 23 "$work/mid.txt" > /dev/null 2>&1 &
run=$!
wait_for_a_replacement_of mid.txt
hold_still "$run"
kill -KILL "$run"
wait "$run" 2> /dev/null
mv "$work/mid.txt" "$work/kept.txt"
printf 'NEWER' > "$work/mid.txt"
wine "$cli" --resume 23 "$work/mid.txt" > /dev/null 2> "$work/err"
code=$?
check "a resume after a newer file came under the name leaves it as it is (exit $code)" \
    bash -c "[ $code -ne 0 ] && [ \"\$(cat '$work/mid.txt')\" = NEWER ] && grep -q 'ale měl nahradit soubor, který pod tímto názvem už není' '$work/err'"
rm "$work/mid.txt"
wine "$cli" --resume 23 "$work/mid.txt" > /dev/null 2>&1
check "once the name is free, the resume puts the output there, and nothing is left beside it" \
    bash -c "cmp -s <('$reference' 23) '$work/mid.txt' && [ -z \"\$(find '$work' -maxdepth 1 -name '.mid.txt.*')\" ]"
rm -f "$work/mid.txt" "$work/kept.txt" "$work"/.mid.txt.*

# A new run over a file that a run in place left marked replaces it: the complete output carries
# no mark (ReplaceFileW keeps the old file's named streams; Wine keeps them as files beside it).
"$reference" 12 > "$work/marked.txt"
printf '12 numbered' > "$work/marked.txt:kombinace.inplace"
wine "$cli" 12 "$work/marked.txt" > /dev/null 2>&1
wine "$cli" --check 12 "$work/marked.txt" > /dev/null 2>&1
code=$?
check "a file marked as written in place, run anew: --check calls it complete (exit $code), no mark left" \
    bash -c "[ $code -eq 0 ] && [ ! -e '$work/marked.txt:kombinace.inplace' ] && cmp -s <('$reference' 12) '$work/marked.txt'"
rm -f "$work/marked.txt"

# An unfinished replacement that is another user's is never taken (root gives it to nobody).
if [ "$(id -u)" -eq 0 ]; then
    "$reference" 12 | head -c 5000 > "$work/.theirs.txt.abc123.kombinace"
    chown nobody "$work/.theirs.txt.abc123.kombinace"
    "$reference" 12 | head -c 3000 > "$work/theirs.txt"
    wine "$cli" --resume 12 "$work/theirs.txt" > /dev/null 2> "$work/err"
    check "another user's replacement is named and left alone" grep -q "abc123.kombinace se jmenuje jako nedokončená náhrada, ale patří jinému uživateli" "$work/err"
    check "and kept as it was" cmp -s <("$reference" 12 | head -c 5000) "$work/.theirs.txt.abc123.kombinace"
    check "the file itself is completed" cmp -s <("$reference" 12) "$work/theirs.txt"
    rm -f "$work/.theirs.txt.abc123.kombinace" "$work/theirs.txt"
fi
mkdir "$work/dots"
(cd "$work/dots" && wine "$cli" --split 5K 12 pp.txt. > /dev/null 2>&1 && wine "$cli" --split 20K 12 pp.txt. > /dev/null 2>&1)
cmp -s <(cat "$work/dots"/pp.*.txt) <("$reference" 12) && [ ! -e "$work/dots/pp.006.txt" ] && pass ||
    fail "a split set named pp.txt., split again: $(ls -a "$work/dots" | tr '\n' ' ')"

# The command that an interrupted run prints, pasted into cmd.exe, completes
# the file, whatever the name holds. cmd runs in a terminal of its own: Wine
# reads a terminal's input as UTF-8 text, as a console takes pasted text. It
# starts in the folder of kombinace-cli.exe, so that the command finds it.
# type_into_cmd COMMAND: what a person types into the cmd.exe whose screen is $work/console.
type_into_cmd() {
    prompts() { grep -ao 'cli>' "$work/console" | wc -l; }
    for _ in $(seq 600); do [ "$(prompts)" -ge 1 ] && break; sleep 0.1; done
    printf '%s\r' "$1"
    for _ in $(seq 1200); do [ "$(prompts)" -ge 2 ] && break; sleep 0.1; done
    printf 'exit\r'
    sleep 5
}
if command -v script > /dev/null; then
    "$reference" 23 > "$work/full23"
    names=("mezera v názvu" "čeština ěščřžýáíéůú" "a&b" "(závorky)" "stříška^" "vykřičník!" "sto 100%"
        "%NENÍ_TAKOVÁ%")
    for name in "${names[@]}"; do
        file="$work/$name.txt"
        set -m
        wine "$cli" 23 "Z:${file//\//\\}" 2> "$work/err" &
        pid=$!
        set +m
        signal_held "$pid" INT "$file"
        wait "$pid"
        code=$?
        command=$(tr -d '\r' < "$work/err" | sed -n 's/^kombinace-cli: Dokončíte ho příkazem[^:]*: //p')
        if [ "$code" -ne 130 ] || [ -z "$command" ]; then
            fail "the run into '$name' was not interrupted with a command to complete it (exit $code): $(cat "$work/err")"
            continue
        fi
        # Typed once cmd shows its prompt (its console then reads keys, not
        # lines), and exit once the prompt is back.
        : > "$work/console"
        (cd "$(dirname "$cli")" &&
            timeout 120 script -qec "wine cmd" /dev/null < <(type_into_cmd "$command" 2> /dev/null) > "$work/console" 2>&1)
        if cmp -s "$work/full23" "$file"; then
            pass
        else
            fail "pasted into cmd.exe, '$command' did not complete '$name': $(tr -d '\r' < "$work/console" | tail -n 3)"
        fi
        rm -f "$file"
    done
    rm -f "$work/full23"
fi

# In a console (cmd.exe in a terminal of its own), the messages and --version
# show their Czech letters as the characters they are, and a run whose lines
# go to NUL still shows its progress there (NUL is a device, not a console).
if command -v script > /dev/null; then
    : > "$work/console"
    (cd "$(dirname "$cli")" && timeout 120 script -qec "wine cmd" /dev/null \
        < <(type_into_cmd "kombinace-cli --stats 10 & kombinace-cli --version & kombinace-cli 24 > NUL" 2> /dev/null) \
        > "$work/console" 2>&1)
    tr -d '\r' < "$work/console" > "$work/console.txt"
    check "the console shows the statistics' Czech" grep -aq "Počet kombinací: 1024" "$work/console.txt"
    check "the console shows --version's Czech" grep -aq "smíte ho volně používat" "$work/console.txt"
    check "a run into NUL shows its progress in the console" grep -aq "Položka 0 z 16777216" "$work/console.txt"
fi

# The space of the volume that holds the file, on a small tmpfs of its own (root only).
tiny="$work/tiny"
mkdir "$tiny"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m tmpfs "$tiny" 2> /dev/null; then
    expect_failure "too little space for a new file" 1 "Disk Full" 16 "$tiny/new.txt"
    [ ! -e "$tiny/new.txt" ] && pass || fail "a refused run left its new file behind"
    echo old > "$tiny/old.txt"
    expect_failure "too little space to replace a file" 1 "Disk Full" 16 "$tiny/old.txt"
    [ "$(cat "$tiny/old.txt")" = old ] && pass || fail "a refused run changed the old file"
    wine "$cli" 12 "$tiny/fits.txt" 2> /dev/null
    "$reference" 12 > "$work/ref12"
    cmp -s "$work/ref12" "$tiny/fits.txt" && pass || fail "a run that fits the small volume"
    umount "$tiny"
fi

summary && [ "$common" -eq 0 ]
