#!/usr/bin/env bash
# The replacement of an existing file belongs to the run alone, and the old
# file keeps what it was: what lies beside a file under a replacement's name
# (a user's file, a hard link, a pipe, a link, another user's file in a shared
# folder, a stale replacement of another output) is never written, waited on
# or removed; names of the standard streams are those streams; a file that a
# new file cannot be is written in place, and said so; every failure at the
# end says what the name holds and gives a command that completes it.
source "$(dirname "$0")/common.sh"

if ! native; then
    skipped "links, pipes, users and the standard streams' names are the system's own"
    summary
    exit
fi

on_failure() { for file in "$work/err" "$work/printed-err"; do [ -f "$file" ] && sed "s/^/    /" "$file"; done; }
inode_of() { stat -c %i "$1"; }

# --- Names planted where a replacement could be -------------------------------
mkdir "$work/planted"
cd "$work/planted" || exit 1
printf 'precious' > precious
"$reference" 10 | head -c 100 > looks-like-ours
printf 'old' > out.txt
ln precious .out.txt.AAAAAA.kombinace
mkfifo .out.txt.BBBBBB.kombinace
ln -s looks-like-ours .out.txt.CCCCCC.kombinace
printf 'a file of the user' > .out.txt.kombinace
timeout 60 "$cli" 10 out.txt > /dev/null 2> "$work/err"
check "planted names: the run ends (exit $?)" [ $? -eq 0 ]
check "planted names: the file is the output" same out.txt 10
check "planted names: the hard-linked file is untouched" [ "$(cat precious)" = precious ]
check "planted names: the user's file of the old fixed name is untouched" [ "$(cat .out.txt.kombinace)" = 'a file of the user' ]
check "planted names: the pipe is still there" [ -p .out.txt.BBBBBB.kombinace ]
check "planted names: the linked file is untouched" cmp -s looks-like-ours <("$reference" 10 | head -c 100)
printf 'old' > out.txt
timeout 60 "$cli" --resume 10 out.txt > /dev/null 2> "$work/err"
code=$?
check "a resume beside them does not wait on the pipe and refuses the old file (exit $code)" [ "$code" -eq 2 ]
check "it says what it left alone: the pipe and the link" \
    bash -c "grep -q 'BBBBBB.kombinace.*není obyčejný soubor' '$work/err' && grep -q 'CCCCCC.kombinace.*není obyčejný soubor' '$work/err'"
check "and the hard link" grep -q 'AAAAAA.kombinace.*pevné odkazy' "$work/err"
check "a resume beside them leaves the old file" [ "$(cat out.txt)" = old ]
check "a resume beside them leaves them" bash -c '[ "$(cat precious)" = precious ] && [ -p .out.txt.BBBBBB.kombinace ] && [ -L .out.txt.CCCCCC.kombinace ]'
cd "$work" || exit 1

# --- Names of the standard streams are those streams ---------------------------
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
    printf 'H\n' > "$work/appended"
    before=$(inode_of "$work/appended")
    "$cli" 10 "$name" >> "$work/appended" 2> /dev/null
    check "$name >> FILE: appended after what was there" cmp -s "$work/appended" <(printf 'H\n'; "$reference" 10)
    check "$name >> FILE: the same file" [ "$(inode_of "$work/appended")" = "$before" ]
    { printf 'H\n'; "$cli" 10 "$name" 2> /dev/null; printf 'T\n'; } > "$work/grouped"
    check "{ …; $name; …; } > FILE: where the shell was" cmp -s "$work/grouped" <(printf 'H\n'; "$reference" 10; printf 'T\n')
done
printf 'H\n' > "$work/errors"
before=$(inode_of "$work/errors")
"$cli" 10 /dev/stderr 2>> "$work/errors" > /dev/null
check "/dev/stderr 2>> FILE: the same file, which begins as it did" \
    bash -c "[ '$(inode_of "$work/errors")' = '$before' ] && [ \"\$(head -n 1 '$work/errors')\" = H ]"
check "/dev/stderr 2>> FILE: every line is there" [ "$(grep -c ' - [0-9]*' "$work/errors")" -eq 1024 ]

# --- A new run removes what the user's own earlier runs left unfinished --------
mkdir "$work/leftovers"
f="$work/leftovers/out.txt"
"$reference" 12 > "$f"
for unique in Aaaaa1 Bbbbb2; do
    "$reference" 14 | head -c 3000 > "$work/leftovers/.out.txt.$unique.kombinace"
done
"$cli" 11 "$f" > /dev/null 2> "$work/err"
check "a new run: its user's unfinished replacements are removed" no_replacement_beside "$f"
check "a new run: their removal is said once, naming both" \
    bash -c "[ \"\$(grep -c 'jsem odstranil' '$work/err')\" -eq 1 ] && grep 'jsem odstranil' '$work/err' | grep -q Aaaaa1 && grep 'jsem odstranil' '$work/err' | grep -q Bbbbb2"
check "a new run: the file is the output" same "$f" 11

# --- A closed standard output or error refuses the run before it writes --------
# (A run that said nothing of its end, or wrote its lines nowhere, would pass for done.)
mkdir "$work/closed"
"$reference" 12 > "$work/closed/old.txt"
while IFS='|' read -r what redirect args said; do
    code=0
    # shellcheck disable=SC2086
    LC_ALL=C bash -c "exec $redirect; exec \"\$0\" \"\$@\"" "$cli" $args > "$work/closed/said" 2>&1 || code=$?
    check "$what closed, kombinace-cli $args: refused (exit $code)" [ "$code" -eq 1 ]
    check "$what closed, kombinace-cli $args: no file written, the old one as it was" \
        bash -c "[ ! -e '$work/closed/new.txt' ] && cmp -s '$work/closed/old.txt' <('$reference' 12)"
    check "$what closed, kombinace-cli $args: nothing beside it" [ -z "$(find "$work/closed" -name '.*kombinace')" ]
    if [ "$said" = said ]; then
        check "$what closed: it says why" grep -q "^kombinace-cli: $what: Bad file descriptor. Nic se nezapsalo.$" "$work/closed/said"
    fi
done << EOF
standardní výstup|1>&-|10 $work/closed/new.txt|said
standardní výstup|1>&-|10 -|said
standardní výstup|1>&-|10 $work/closed/old.txt|said
standardní chybový výstup|2>&-|10 $work/closed/new.txt|
standardní chybový výstup|2>&-|10 $work/closed/old.txt|
EOF
"$cli" 10 "$work/closed/in.txt" <&- > /dev/null 2>&1
check "standard input closed: the run writes its file" same "$work/closed/in.txt" 10

# --- Standard error as the output file, and a split set named after a stream ----
f="$work/closed/errors.txt"
"$cli" 10 "$f" 2> "$f"
code=$?
check "a file that is standard error too: refused (exit $code)" [ "$code" -eq 1 ]
check "a file that is standard error too: it says why, and holds no line" \
    bash -c "grep -q 'jde standardní chybový výstup' '$f' && ! grep -q ' - ' '$f'"
"$reference" 10 > "$f"
"$cli" 12 "$f" < "$f" > /dev/null 2> "$work/err"
code=$?
check "a file that is standard input too: refused (exit $code), as it was, saying why" \
    bash -c "[ $code -eq 1 ] && grep -q 'Z tohoto souboru čte standardní vstup' '$work/err' && cmp -s '$f' <('$reference' 10) && [ -z \"\$(find '$(dirname "$f")' -name '*.kombinace')\" ]"
before=$(find /dev -maxdepth 1 -name 'stdout.*' | wc -l)
"$cli" --split 10K 10 /dev/stdout > "$work/closed/split-out" 2> "$work/err"
code=$?
check "--split into standard output: refused (exit $code)" [ "$code" -eq 1 ]
check "--split into standard output: no part anywhere" \
    bash -c "[ ! -s '$work/closed/split-out' ] && [ \"\$(find /dev -maxdepth 1 -name 'stdout.*' | wc -l)\" -eq $before ]"
mkfifo "$work/closed/fifo"
"$cli" --split 10K 10 "$work/closed/fifo" > /dev/null 2> "$work/err"
code=$?
check "--split into a named pipe: refused at once (exit $code), no part" \
    bash -c "[ $code -eq 1 ] && grep -q 'vedle kterého nejdou uložit díly' '$work/err' && [ -z \"\$(find '$work/closed' -name 'fifo.*')\" ]"
# A folder of files below /dev is a folder like any other.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    shm_set=$(mktemp -d -p /dev/shm kombinace-split.XXXXXX)
    "$cli" --split 10K 10 "$shm_set/out.txt" > /dev/null 2> "$work/err"
    code=$?
    check "--split into a folder in /dev/shm: done (exit $code)" \
        bash -c "[ $code -eq 0 ] && cmp -s <(cat '$shm_set'/out.*.txt) <('$reference' 10)"
    rm -rf "$shm_set"
else
    skipped "no /dev/shm to write a split set into"
fi
# A named pipe or a socket at the name of a resume: named and refused, with nobody at the other end.
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/closed/socket"
while read -r name code text; do
    timeout 20 "$cli" --resume 10 "$work/closed/$name" > /dev/null 2> "$work/err"
    got=$?
    check "a $name at a resume's name: refused at once (exit $got), named" bash -c "[ $got -eq $code ] && grep -q '$text' '$work/err'"
done <<'ROWS'
fifo 2 Dokončit lze jen obyčejný soubor
socket 1 je soket (spojení mezi programy), ne soubor
ROWS

# --- A stale replacement of another output does not take over a resume --------
mkdir "$work/stale"
f="$work/stale/out.txt"
"$reference" 12 > "$f"
start_faulty write=40 18 "$f" > /dev/null 2>&1
wait_for replacement_has_bytes "$f"
kill -9 "$pid"
wait "$pid" 2> /dev/null
stale=$(replacements_of "$f")
check "a stopped n = 18 replacement is left" [ -n "$stale" ]
# A new run would remove it: it comes back once the n = 20 run has stopped.
mv "$stale" "$work/stale-aside"
rm "$f"
start_faulty write=40 20 "$f" > /dev/null 2> "$work/err"
wait_for has_bytes "$f"
kill -STOP "$pid"; kill -TERM "$pid"; kill -CONT "$pid"
wait "$pid"
mv "$work/stale-aside" "$stale"
check "the n = 20 run stopped in its new file" [ -s "$f" ]
check "its printed command completes it, beside the stale replacement" run_printed_command "$work/err"
check "the file is the output of 20" same "$f" 20
check "the stale replacement is said and left" \
    bash -c "grep -q 'není začátkem tohoto výstupu' '$work/printed-err' && [ -f '$stale' ]"

# --- A damaged replacement is named as what was refused ------------------------
mkdir "$work/damaged"
f="$work/damaged/out.txt"
printf 'old' > "$f"
"$reference" 14 | sed '100s/I/l/' > "$work/damaged/.out.txt.Dmgd01.kombinace"
"$cli" --resume 14 "$f" > /dev/null 2> "$work/err"
check "a damaged replacement: the resume is refused (exit $?)" [ $? -eq 2 ]
check "the refusal names the replacement whose bytes differ" grep -q '\.out\.txt\.Dmgd01\.kombinace.*: Řádek 99 se liší' "$work/err"
check "the old file stays" [ "$(cat "$f")" = old ]
# The same where the old file has gone meanwhile: the damage is still the news,
# not a new file begun in its place.
rm "$f"
"$cli" --resume 14 "$f" > /dev/null 2> "$work/err"
code=$?
check "a damaged replacement of a removed file: refused (exit $code), naming it" \
    bash -c "[ $code -eq 2 ] && grep -q '\.out\.txt\.Dmgd01\.kombinace.*: Řádek 99 se liší' '$work/err'"
check "a damaged replacement of a removed file: no file made, the replacement left" \
    bash -c "[ ! -e '$f' ] && [ -f '$work/damaged/.out.txt.Dmgd01.kombinace' ]"

# --- A file that comes to the name of a removed old file is never replaced ------
# A complete replacement whose old file has gone takes the name on a resume,
# unless another file has taken it by the last step: that file stays.
mkdir "$work/cameback"
f="$work/cameback/out.txt"
"$reference" 12 > "$f"
with_faults rename=EIO "$cli" 16 "$f" > /dev/null 2>&1
rm "$f"
start_faulty fdatasync=SIGSTOP --resume 16 "$f" > /dev/null 2> "$work/err"
wait_for every_thread_stopped "$pid"
printf 'foreign' > "$f"
kill -CONT "$pid"
wait "$pid"
code=$?
check "a file that came to a removed old file's name before the last step: the resume fails (exit $code)" [ "$code" -ne 0 ]
check "and that file stays as it is" [ "$(cat "$f")" = foreign ]
check "and the failure says so, not that the disk is full" \
    bash -c "grep -q 'Jiný program mezitím starý soubor přesunul nebo pod tento název dal soubor svůj' '$work/err' && ! grep -q 'Disk Full' '$work/err'"
check "and the complete replacement stays beside it" bash -c "[ -n \"\$(find '$work/cameback' -name '.out.txt.*.kombinace')\" ]"

# --- Another program's file put under the name during the run stays -----------
# as a sync client puts a newer version: the old file moved away, a new one in
# its place. The run ends saying where its output is, with no command, and a
# resume never puts that output over the newer file: the replacement carries
# the identity of the file it was made for.
mkdir "$work/swapped"
f="$work/swapped/out.txt"
if setfattr -n user.kombinace.probe -v 1 "$work/swapped" 2> /dev/null; then
    "$reference" 12 > "$f"
    start_faulty fdatasync=SIGSTOP 16 "$f" > /dev/null 2> "$work/err"
    wait_for every_thread_stopped "$pid"
    mv "$f" "$work/swapped/keep"
    printf 'NEWER' > "$f"
    kill -CONT "$pid"
    wait "$pid"
    code=$?
    check "a newer file put under the name during the run: the run fails (exit $code)" [ "$code" -eq 1 ]
    check "and says where the output is, and prints no command" \
        bash -c "grep -q 'Jiný program mezitím starý soubor přesunul' '$work/err' && grep -q 'zůstal v souboru .*\.out\.txt\..*\.kombinace' '$work/err' && ! grep -q 'Dokončíte' '$work/err'"
    check "and the newer file and the moved old one stay as they are" \
        bash -c "[ \"\$(cat '$f')\" = NEWER ] && cmp -s '$work/swapped/keep' <('$reference' 12)"
    kc --resume 16 "$f" > /dev/null 2> "$work/err"
    code=$?
    check "a resume afterwards leaves the newer file as it is (exit $code)" bash -c "[ $code -ne 0 ] && [ \"\$(cat '$f')\" = NEWER ]"
    check "and names the output beside it as made for another file" \
        grep -q "se jmenuje jako nedokončená náhrada, ale měl nahradit soubor, který pod tímto názvem už není" "$work/err"
    check "and the output stays whole beside it" same "$(replacements_of "$f")" 16
    rm "$f"
    kc --resume 16 "$f" > /dev/null 2> "$work/err"
    check "once the name is free again, the resume puts the output there" \
        bash -c "[ $? -eq 0 ] && cmp -s '$f' <('$reference' 16) && ! getfattr -n user.kombinace.replaces '$f' > /dev/null 2>&1"
    # The same at the last instant: the run held just before its last step,
    # after it has looked at the name. The name is swapped, and what comes
    # back must be the old file; the newer one goes back, whole.
    "$reference" 12 > "$f"
    start_faulty rename#1=SIGSTOP 16 "$f" > /dev/null 2> "$work/err"
    wait_for every_thread_stopped "$pid"
    mv "$f" "$work/swapped/keep"
    printf 'NEWEST' > "$f"
    kill -CONT "$pid"
    wait "$pid"
    code=$?
    check "a newer file put under the name at the last step: the run fails (exit $code), saying where the output is" \
        bash -c "[ $code -eq 1 ] && grep -q 'Jiný program mezitím starý soubor přesunul' '$work/err' && ! grep -q 'Dogenerováno' '$work/err'"
    check "and the newer file and the moved old one stay as they are, the output whole beside them" \
        bash -c "[ \"\$(cat '$f')\" = NEWEST ] && cmp -s '$work/swapped/keep' <('$reference' 12) && cmp -s \"\$(ls '$work'/swapped/.out.txt.*.kombinace)\" <('$reference' 16)"
    rm -f "$work"/swapped/.out.txt.*.kombinace
    # A new run over a file that a run in place left unfinished replaces it:
    # the new file carries none of the program's marks from the old one.
    "$reference" 12 > "$f"
    setfattr -n user.kombinace.inplace -v 12 "$f"
    setfattr -n user.kombinace.replaces -v 1:1 "$f"
    setfattr -n user.mine -v kept "$f"
    kc 12 "$f" > /dev/null 2>&1
    check "a file marked as written in place, run anew: the new file carries no mark of the program, and the user's attribute" \
        bash -c "! getfattr -n user.kombinace.inplace '$f' > /dev/null 2>&1 && ! getfattr -n user.kombinace.replaces '$f' > /dev/null 2>&1 && [ \"\$(getfattr --only-values -n user.mine '$f' 2> /dev/null)\" = kept ]"
    check "and --check calls it complete" exact 12 "$f"
else
    skipped "no user extended attributes in $work"
fi

# --- A resume gives the output what the old file is then ------------------------
# (what the stopped run gave its replacement may not have reached the disk, and
# the old file's mode may have changed since)
mkdir "$work/remode"
f="$work/remode/out.txt"
"$reference" 12 > "$f"
chmod 644 "$f"
with_faults write#1=SIGINT "$cli" 16 "$f" > /dev/null 2>&1
check "a run stopped over a file: its replacement stays for the resume" [ -n "$(replacements_of "$f")" ]
chmod 640 "$f"
kc --resume 16 "$f" > /dev/null 2> "$work/err"
check "a resume after the old file's mode changed: the output has the mode it has now" \
    bash -c "[ $? -eq 0 ] && cmp -s '$f' <('$reference' 16) && [ \"\$(stat -c %a '$f')\" = 640 ]"

# --- A file with other names is replaced; they keep the old content ----------
# (a second name in its folder and a snapshot made as cp -al and rsnapshot make them)
mkdir "$work/links" "$work/snapshots"
f="$work/links/out.txt"
"$reference" 12 > "$f"
ln "$f" "$work/links/other.txt"
cp -al "$work/links" "$work/snapshots/daily.0"
"$cli" 14 "$f" > /dev/null 2> "$work/err"
check "hard links: replaced, not written in place" not grep -q "přepisuji na místě" "$work/err"
check "hard links: said once, with how many other names keep the old content" \
    [ "$(grep -c "^kombinace-cli: Další jména, která vedou ke starému souboru .*out.txt (pevné odkazy: 3), mají dál jeho dosavadní obsah" "$work/err")" -eq 1 ]
check "hard links: the file is the output" same "$f" 14
check "hard links: the second name keeps the old content" same "$work/links/other.txt" 12
check "hard links: the snapshot keeps the old content" same "$work/snapshots/daily.0/out.txt" 12
check "hard links: the file has no other name now" [ "$(stat -c %h "$f")" -eq 1 ]
check "hard links: nothing is left beside it" no_replacement_beside "$f"
f="$work/links/big.txt"
"$reference" 16 > "$f"
ln "$f" "$work/links/big-other.txt"
# Thirty-two slowed writes: more than a second, however busy the machine.
start_faulty write=40 20 "$f" > /dev/null 2> "$work/err"
wait_for replacement_has_bytes "$f"
kill -STOP "$pid"; kill -TERM "$pid"; kill -CONT "$pid"
wait "$pid"
check "hard links, stopped: the old file stays" same "$f" 16
check "hard links, stopped: the printed command completes it" run_printed_command "$work/err"
check "hard links, stopped: the file is the output" same "$f" 20
check "hard links, stopped: the other name keeps the old content" same "$work/links/big-other.txt" 16

# --- A name as long as a folder takes ----------------------------------------
long="$work/$(printf 'a%.0s' $(seq 246)).txt"
printf 'old' > "$long"
"$cli" 12 "$long" > /dev/null 2> "$work/err"
check "a 250-byte name is replaced" same "$long" 12
check "a 250-byte name: nothing is left beside it" no_replacement_beside "$long"

# --- Every failure at the end says what the name holds -----------------------
mkdir "$work/end"
size=$(exact_size 14)
for fault in rename=EIO "fdatasync@$size=EIO" fsyncdir=EIO 'fsyncdir#2=EIO'; do
    f="$work/end/out.txt"
    printf 'old' > "$f"
    with_faults "$fault" "$cli" 14 "$f" > /dev/null 2> "$work/err"
    check "$fault at the end: a failed run (exit $?)" not grep -q 'Dogenerováno!' "$work/err"
    case $fault in
    fsyncdir=*) check "$fault: the new file holds every line" grep -q 'má všechny řádky' "$work/err" ;;
    fsyncdir#2*) check "$fault (after the rename): the name holds every line, not yet on the disk" \
        grep -q 'má všechny řádky .*, ale disk nepotvrdil' "$work/err" ;;
    *) check "$fault: the old file stays and the new one is named" \
        grep -q "zůstal, jak byl; nový soubor .*\.out\.txt\.[A-Za-z0-9]\{6\}\.kombinace" "$work/err" ;;
    esac
    check "$fault: the printed command completes it" run_printed_command "$work/err"
    check "$fault: the file is the output" same "$f" 14
    check "$fault: nothing is left beside it" no_replacement_beside "$f"
done
# What a resume puts in place is on the disk first.
printf 'old' > "$f"
with_faults rename=EIO "$cli" 14 "$f" > /dev/null 2>&1
with_faults fdatasync=EIO "$cli" --resume 14 "$f" > /dev/null 2> "$work/err"
check "a complete replacement whose sync fails is not put in place" \
    bash -c "! grep -q 'Soubor už je úplný' '$work/err' && [ \"\$(cat '$f')\" = old ]"
"$cli" --resume 14 "$f" > /dev/null 2>&1
check "and a resume puts it in place once the disk takes it" same "$f" 14
f="$work/end/new.txt"
with_faults fsyncdir=EIO "$cli" 12 "$f" > /dev/null 2> "$work/err"
check "a new file whose folder cannot be synced is no success" not grep -q 'Dogenerováno!' "$work/err"

# --- What the old file was: kept by a replacement, or written in place ---------
f="$work/kept.txt"
printf 'old' > "$f"
chmod 2640 "$f"
setfacl -m u:12345:--- "$f" 2> /dev/null && acl=yes || acl=no
setfattr -n user.kombinace -v kept "$f" 2> /dev/null && xattr=yes || xattr=no
(umask 077; "$cli" 12 "$f" > /dev/null 2> "$work/err")
check "the mode is kept under umask 077, without its set-gid bit" [ "$(stat -c %a "$f")" = 640 ]
[ $acl = no ] || check "the ACL's deny entry is kept" bash -c "getfacl -n '$f' 2> /dev/null | grep -q '^user:12345:---'"
[ $xattr = no ] || check "the user attribute is kept" bash -c "getfattr -n user.kombinace --only-values '$f' 2> /dev/null | grep -qx kept"
# An error while the identity is read or given refuses the run: only a file
# system that cannot keep it at all is a reason to write in place.
if [ $xattr = yes ]; then
    for fault in fsetxattr=EIO fsetxattr=ENOSPC fsetxattr=EDQUOT fgetxattr=EIO flistxattr=EIO fchmod=EIO fchown=EIO; do
        printf 'old' > "$f"
        setfattr -n user.kombinace -v kept "$f"
        chown 1:1 "$f"
        with_faults "$fault" "$cli" 12 "$f" > /dev/null 2> "$work/err"
        code=$?
        check "$fault while the identity is given: refused (exit $code)" [ "$code" -eq 1 ]
        check "$fault while the identity is given: the old file whole, its attribute too" \
            bash -c "[ \"\$(cat '$f')\" = old ] && getfattr -n user.kombinace --only-values '$f' 2> /dev/null | grep -qx kept"
        check "$fault while the identity is given: nothing left beside it" no_replacement_beside "$f"
        check "$fault while the identity is given: not written in place" not grep -q 'přepisuji na místě' "$work/err"
    done
fi
printf 'old' > "$f"
setfacl -m u:12345:--- "$f" 2> /dev/null
with_faults fsetxattr=EOPNOTSUPP "$cli" 12 "$f" > /dev/null 2> "$work/err"
if [ $acl = yes ]; then
    check "an ACL that cannot be copied: written in place, and said so" grep -q "práva (ACL) nebo rozšířené atributy" "$work/err"
    check "an ACL that cannot be copied: the deny entry stays" bash -c "getfacl -n '$f' 2> /dev/null | grep -q '^user:12345:---'"
fi
check "an ACL that cannot be copied: the file is the output" same "$f" 12
rm -f "$f"
"$reference" 14 > "$f"
chmod 0640 "$f"
with_faults fchmod=EPERM "$cli" 12 "$f" > /dev/null 2> "$work/err"
check "a mode that cannot be given to a new file: written in place, and said so" grep -q "přepisuji na místě" "$work/err"
check "a mode that cannot be given to a new file: the mode stays" [ "$(stat -c %a "$f")" = 640 ]
check "written in place over a longer file: the file is the output, the old rest gone" same "$f" 12
# Every stop of a run written in place leaves a file that the printed command
# (after kill -9: --resume) completes exactly: the run marks the file, so that a
# resume knows that what follows its lines is what is left of the old file.
in_place_stops="signal write=300
two-signals write=300
kill-9 write=300
failed-write write@3000000=EIO
failed-final-cut ftruncate=EIO"
# stop_in_place WHY FILE SPEC STOP: a run of 20 over FILE (which holds the output of 21, and that
# FAULTS make a run write in place), stopped as STOP says, then completed; WHY names the reason.
stop_in_place() {
    local why=$1 f=$2 spec=$3 stop=$4
    start_faulty "$spec" 20 "$f" > /dev/null 2> "$work/err"
    case $stop in
    signal | two-signals | kill-9)
        wait_for grep -q 'přepisuji na místě' "$work/err"
        sleep 0.7
        ;;
    esac
    case $stop in
    signal) kill -INT "$pid" ;;
    two-signals) kill -STOP "$pid"; kill -INT "$pid"; kill -INT "$pid"; kill -CONT "$pid" ;;
    kill-9) kill -9 "$pid" ;;
    esac
    wait "$pid" 2> /dev/null
    if [ "$stop" = signal ]; then
        kc --check 20 "$f" > /dev/null 2> "$work/check-err"
        check "written in place ($why), stopped: --check calls it unfinished (exit $?)" \
            grep -q 'přepisoval na místě, a nedokončil' "$work/check-err"
    fi
    if [ "$stop" = kill-9 ]; then
        kc --resume 20 "$f" > /dev/null 2>&1
    else
        run_printed_command "$work/err"
    fi
    check "written in place ($why), $stop: completed to the output" same "$f" 20
    check "written in place ($why), $stop: the mark is gone, nothing beside it" \
        bash -c "[ -z \"\$(getfattr -n user.kombinace.inplace --only-values '$f' 2> /dev/null)\" ] && [ -z \"\$(find '$(dirname "$f")' -name '*.kombinace')\" ]"
}
if [ $xattr = yes ]; then
    mkdir "$work/inplace"
    while read -r stop spec; do
        f="$work/inplace/$stop.txt"
        "$reference" 21 > "$f"
        chmod 0640 "$f"
        stop_in_place "a mode not given" "$f" "fchmod#1=EPERM,$spec" "$stop"
    done <<< "$in_place_stops"
fi
# A folder's default ACL does not reach a file that had none beyond its mode.
if [ $acl = yes ]; then
    mkdir "$work/inherits"
    setfacl -m d:u:12345:r "$work/inherits"
    f="$work/inherits/private.txt"
    printf 'old' > "$f"
    setfacl -b "$f"
    chmod 640 "$f"
    "$cli" 11 "$f" > /dev/null 2>&1
    check "a folder's default ACL: the user it names gets nothing" not bash -c "getfacl -n '$f' 2> /dev/null | grep -q '^user:12345'"
    check "a folder's default ACL: the mode is the old one" [ "$(stat -c %a "$f")" = 640 ]
    check "a folder's default ACL: the file is the output" same "$f" 11
fi
# Set-id bits and file capabilities are not carried over, as the kernel drops them when a file is written.
f="$work/privileged"
while read -r mode kept; do
    printf 'old' > "$f"
    chmod "$mode" "$f"
    "$cli" 10 "$f" > /dev/null 2>&1
    check "mode $mode: replaced as $kept" [ "$(stat -c %a "$f")" = "$kept" ]
    printf 'old' > "$f"
    chmod "$mode" "$f"
    with_faults fchmod#1=EPERM "$cli" 10 "$f" > /dev/null 2>&1
    check "mode $mode: written in place as $kept" [ "$(stat -c %a "$f")" = "$kept" ]
done << EOF
4755 755
2750 750
6711 711
1644 1644
EOF
if command -v setcap > /dev/null && cp /bin/true "$f" && setcap cap_net_raw+ep "$f" 2> /dev/null; then
    "$cli" 10 "$f" > /dev/null 2>&1
    check "a file capability is not carried over" [ -z "$(getcap "$f")" ]
else
    skipped "no file capabilities here"
fi

# --- Another user: a shared folder, another's file, a folder not writable ------
if ! is_root || ! command -v useradd > /dev/null; then
    skipped "no second user can be made here"
    summary
    exit
fi
other="kombinace-b-$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other" 2> /dev/null || { skipped "useradd failed"; summary; exit; }
trap 'userdel "$other" 2> /dev/null; cleanup' EXIT
as_other() { setpriv --reuid="$other" --regid="$other" --init-groups env HOME=/ "$@"; }
chmod 0711 "$work"
# The build tree may lie in a folder that only root can reach: the other user runs copies.
mkdir "$work/shared-bin"
cp "$cli" "$reference" "$work/shared-bin/"
chmod 0755 "$work/shared-bin" "$work/shared-bin"/*
cli_of_other="$work/shared-bin/$(basename "$cli")"
reference_of_other="$work/shared-bin/$(basename "$reference")"
shared="$work/shared"
mkdir "$shared"
chmod 1777 "$shared"
f="$shared/out.txt"
"$reference" 11 > "$f"
# The other user makes a file of theirs, writable by everyone, that looks like this output's replacement.
as_other sh -c "'$reference_of_other' 14 | head -c 5000 > '$shared/.out.txt.Bbbbbb.kombinace'; chmod 666 '$shared/.out.txt.Bbbbbb.kombinace'"
before=$(md5sum < "$shared/.out.txt.Bbbbbb.kombinace")
"$cli" --resume 14 "$f" > /dev/null 2> "$work/err"
check "another user's plant in a sticky folder is not resumed" grep -q 'Bbbbbb.kombinace.*patří jinému uživateli' "$work/err"
check "another user's plant is untouched" [ "$(md5sum < "$shared/.out.txt.Bbbbbb.kombinace")" = "$before" ]
check "and the old file stays" same "$f" 11
"$cli" 14 "$f" > /dev/null 2> "$work/err"
check "a root run over it writes its own replacement: the file is the output" same "$f" 14
check "another user's plant is still untouched" [ "$(md5sum < "$shared/.out.txt.Bbbbbb.kombinace")" = "$before" ]
check "the replaced file is still root's" [ "$(stat -c %U "$f")" = root ]

# Another user's file that this user may write: written in place, the owner kept.
group="$work/group"
mkdir "$group"
chmod 0777 "$group"
"$reference" 11 > "$group/theirs.txt"
chmod 0666 "$group/theirs.txt"
as_other "$cli_of_other" 12 "$group/theirs.txt" > /dev/null 2> "$work/err"
check "another user's writable file: written in place, and said so" grep -q "patří jinému uživateli" "$work/err"
check "another user's writable file: still theirs" [ "$(stat -c %U "$group/theirs.txt")" = root ]
check "another user's writable file: the output" same "$group/theirs.txt" 12

# A user's own set-uid file loses the bit as root's does.
as_other sh -c "printf old > '$group/setuid.txt'; chmod 4755 '$group/setuid.txt'"
as_other "$cli_of_other" 10 "$group/setuid.txt" > /dev/null 2>&1
check "a user's own set-uid file: replaced without the bit, still theirs" \
    bash -c "[ \"\$(stat -c '%a %U' '$group/setuid.txt')\" = '755 $other' ]"
check "a user's own set-uid file: the output" same "$group/setuid.txt" 10

# The user's own file in a folder the user may not write: written in place.
locked="$work/locked"
mkdir "$locked"
"$reference" 11 > "$locked/mine.txt"
chown "$other" "$locked/mine.txt"
chmod 0755 "$locked"
as_other "$cli_of_other" 12 "$locked/mine.txt" > /dev/null 2> "$work/err"
check "a folder not writable: written in place, and said so" grep -q "do jeho složky nelze zapsat nový soubor" "$work/err"
check "a folder not writable: the output" same "$locked/mine.txt" 12

# Names that no rename can give another file (a file bind-mounted at the name, a folder that only
# takes new names: chattr +a) and a folder that takes no new file (chattr +i): found before the first
# line, written in place, and every stop's printed command completes it (root, where the mount and
# chattr work).
fixed="$work/fixed"
mkdir -p "$fixed/source" "$fixed/mounted" "$fixed/append-only" "$fixed/immutable"
attributes_changed=yes
while read -r kind name said; do
    f="$fixed/$name"
    while read -r stop spec; do
        case $kind in
        bind-mounted)
            "$reference" 21 > "$fixed/source/file.txt"
            : > "$f"
            is_root && mount_on --bind "$fixed/source/file.txt" "$f" || { skipped "no bind mount here"; continue 2; }
            ;;
        append-only | immutable)
            "$reference" 21 > "$f"
            is_root && chattr "$([ "$kind" = append-only ] && echo +a || echo +i)" "$(dirname "$f")" 2> /dev/null ||
                { skipped "no chattr here"; continue 2; }
            ;;
        esac
        stop_in_place "$kind" "$f" "$spec" "$stop"
        [ "$stop" != signal ] || check "$kind: found before the first line, and said" \
            bash -c "grep -q '$said' '$work/err' && [ \"\$(grep -n 'přepisuji na místě' '$work/err' | cut -d: -f1)\" -lt \"\$(grep -n 'Přerušeno' '$work/err' | cut -d: -f1)\" ]"
        case $kind in
        bind-mounted) umount "$f" ;;
        append-only | immutable) chattr -a -i "$(dirname "$f")" ;;
        esac
    done <<< "$in_place_stops"
done <<'ROWS'
bind-mounted mounted/out.txt jeho název nejde dát jinému souboru
append-only append-only/out.txt jeho název nejde dát jinému souboru
immutable immutable/out.txt do jeho složky nelze zapsat nový soubor
ROWS

# The user's own file that the user may not write is not replaced either.
"$reference" 11 > "$group/read-only.txt"
chown "$other" "$group/read-only.txt"
chmod 0444 "$group/read-only.txt"
as_other "$cli_of_other" 12 "$group/read-only.txt" > /dev/null 2> "$work/err"
check "a read-only file of the user's: refused (exit $?)" grep -q "^kombinace-cli: Access denied" "$work/err"
check "a read-only file of the user's: untouched, nothing beside it" \
    bash -c "cmp -s '$group/read-only.txt' <('$reference' 11) && [ -z \"\$(ls -A '$group' | grep kombinace)\" ]"

summary
