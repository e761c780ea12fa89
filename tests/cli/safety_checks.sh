#!/usr/bin/env bash
# Every file a run writes is its own: runs that start together, locks on every
# path, the proof of a resumed set, the confirmation at the end, writes and
# cuts that fail, signals over a stalled pipe, and file systems that free late
# (btrfs), that are large (XFS) or whose limits the kernel does not name (FUSE).
# Usage: safety_checks.sh CLI REFERENCE_LINES FAULT_INJECTION
set -u
cli=$(realpath "$1")
reference=$(realpath "$2")
KOMBINACE_FAULT_INJECTION=$(realpath "$3")
work=$(mktemp -d)
mounts=()
cleanup() {
    for mounted in "${mounts[@]}"; do
        umount "$mounted" 2> /dev/null || umount -l "$mounted" 2> /dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../common/checks.sh"

kc() { "$cli" "$@"; }
size_of() { stat -c %s "$1"; }
exact() { kc --check "$@" > /dev/null 2>&1; }
skipped() { echo "safety_checks.sh: skipped: $*" >&2; }
is_root() { [ "$(id -u)" -eq 0 ]; }
gone() { ! kill -0 "$1" 2> /dev/null; }

# --- Two runs on a new name -------------------------------------------------
# A creates the file and waits before its lock; B finds the file A made, takes
# its lock and writes its replacement. A is refused and must leave the file
# to B, which puts its output where the name is.
f="$work/race1.txt"
with_faults flock=400 "$cli" 12 "$f" > /dev/null 2> "$work/err-a" &
a=$!
wait_for test -e "$f"
# B's writes are slowed so that it still holds the file when A's lock comes, however fast the build.
(exec env LD_PRELOAD="$KOMBINACE_FAULT_INJECTION" KOMBINACE_FAULTS=write=20 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$cli" 22 "$f" > /dev/null 2> "$work/err-b") &
b=$!
wait_for has_bytes "$work/.race1.txt.kombinace"
kill -STOP "$b"
wait "$a"
check "a run whose lock came second is refused" grep -q "jiný běh kombinace" "$work/err-a"
kill -CONT "$b"
wait "$b"
check "the run that won the lock completes" [ $? -eq 0 ]
check "the refused run removed nothing: the winner's file is where its name is" exact 22 "$f"

# The same, with B done before A's lock comes (3 s later: B is small, even on a
# busy machine): A's file is B's now, an existing file, which A replaces as a
# whole rather than writes over.
f="$work/race3.txt"
with_faults flock=3000,write=20 "$cli" 20 "$f" > /dev/null 2> "$work/err-a" &
a=$!
wait_for test -e "$f"
"$cli" 16 "$f" > /dev/null 2> "$work/err-b"
check "the run that came second and ended first completes" [ $? -eq 0 ]
check "the run that locked last writes a replacement" wait_for has_bytes "$work/.race3.txt.kombinace"
check "meanwhile the other run's file stays whole" cmp -s "$f" <("$reference" 16)
wait "$a"
check "the run that locked last completes" [ $? -eq 0 ]
check "the run that locked last replaced the whole file" exact 20 "$f"

# A creates and locks the file, then is refused (no quota); B opened the file
# before A removed it and takes the lock after: B must write a file its name reaches.
f="$work/race2.txt"
with_faults fallocate=300+EDQUOT "$cli" 16 "$f" > /dev/null 2> "$work/err-a" &
a=$!
wait_for test -e "$f"
with_faults flock=1200 "$cli" 16 "$f" > /dev/null 2> "$work/err-b" &
b=$!
wait "$a"
check "the first run is refused for lack of quota" grep -q "Disk Full" "$work/err-a"
wait "$b"
check "the second run completes" [ $? -eq 0 ]
check "the second run's file is where its name is" exact 16 "$f"

# The same race as it comes, many times over, on tmpfs.
shm=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d -p "$work")
broken=0
for round in $(seq 300); do
    f="$shm/round.txt"
    rm -f "$f"
    "$cli" 10 "$f" > /dev/null 2> "$shm/err-a" &
    a=$!
    "$cli" 10 "$f" > /dev/null 2> "$shm/err-b" &
    b=$!
    wait "$a"
    code_a=$?
    wait "$b"
    code_b=$?
    for pair in "$code_a:a" "$code_b:b"; do
        code=${pair%%:*}
        if [ "$code" -ne 0 ] && ! grep -q "jiný běh kombinace" "$shm/err-${pair##*:}"; then broken=$((broken + 1)); fi
    done
    if { [ "$code_a" -eq 0 ] || [ "$code_b" -eq 0 ]; } && ! exact 10 "$f"; then
        broken=$((broken + 1))
        echo "round $round: exits $code_a and $code_b, and the file is not the output" >&2
    fi
done
check "300 rounds of two runs on one new name: a file of every run that succeeded (broken: $broken)" [ "$broken" -eq 0 ]
rm -rf "$shm"

# --- Locks on every path ------------------------------------------------------
# start_held FILE ARGS...: kombinace-cli ARGS in the background, held still by
# SIGSTOP once FILE holds bytes; sets held.
start_held() {
    local file=$1
    shift
    "$cli" "$@" 2> /dev/null &
    held=$!
    wait_for has_bytes "$file"
    kill -STOP "$held"
}
start_held_stdout() {
    local file=$1 how=$2
    shift 2
    if [ "$how" = append ]; then "$cli" "$@" >> "$file" 2> /dev/null & else "$cli" "$@" > "$file" 2> /dev/null & fi
    held=$!
    wait_for has_bytes "$file"
    kill -STOP "$held"
}
finish_held() {
    kill -CONT "$held"
    wait "$held"
}
f="$work/stdout.txt"
start_held_stdout "$f" replace 24
cp "$f" "$work/before"
kc 20 "$f" > /dev/null 2> "$work/err"
check "standard output that is a file is locked: a second run naming it is refused" grep -q "jiný běh kombinace" "$work/err"
check "the refused run left the file as it was" cmp -s "$work/before" "$f"
finish_held
check "the run into standard output completes" [ $? -eq 0 ]
check "its file is exact" exact 24 "$f"
kc 20 "$f" 2> /dev/null
check "its lock ends with it" exact 20 "$f"

f="$work/named.txt"
start_held "$f" 24 "$f"
cp "$f" "$work/before"
kc 20 >> "$f" 2> "$work/err"
check "a run appending to a file that another run writes is refused" grep -q "jiný běh kombinace" "$work/err"
check "the appending run left the file as it was" cmp -s "$work/before" "$f"
finish_held
check "the named run completes exact" exact 24 "$f"

mkdir "$work/split"
f="$work/split/s.txt"
start_held "$work/split/s.001.txt" --split 100K 20 "$f"
blocks_before=$(stat -c %b "$work/split/s.200.txt")
kc 8 "$work/split/s.200.txt" > /dev/null 2> "$work/err"
check "a part set aside but not reached yet is locked" grep -q "jiný běh kombinace" "$work/err"
check "the refused run kept that part's reservation" [ "$(stat -c %b "$work/split/s.200.txt")" -eq "$blocks_before" ]
kc --resume --split 100K 20 "$f" > /dev/null 2> "$work/err"
check "a resume of a set being written is refused" grep -q "jiný běh kombinace" "$work/err"
finish_held
check "the split run completes" [ $? -eq 0 ]
check "the split set is exact" exact --split 100K 20 "$f"
rm -rf "$work/split"

# A set has more parts than the process may hold open: refused before any
# part is made; a single file needs no more than the standard streams beside it.
mkdir "$work/many"
(ulimit -n 64; "$cli" --split 1K 16 "$work/many/m.txt") > /dev/null 2> "$work/err"
check "more parts than open files: exit 1 (got $?)" [ $? -eq 1 ]
check "more parts than open files: said, with ulimit -n" grep -q "dílů, program ale smí mít otevřených jen .*ulimit -n" "$work/err"
check "more parts than open files: no part is made" [ -z "$(ls "$work/many")" ]
# (Six: the sanitizers' runtime takes two of its own.)
(ulimit -n 6; "$cli" 12 "$work/many/one.txt") > /dev/null 2>&1
check "a single file with six descriptors" exact 12 "$work/many/one.txt"
rm -rf "$work/many"

# --- A resumed set proves every part it keeps --------------------------------
mkdir "$work/proof"
f="$work/proof/s.txt"
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
printf 'X' | dd of="$work/proof/s.004.txt" bs=1 seek=5000 conv=notrunc status=none
(cd "$work/proof" && sha256sum s.*.txt) > "$work/sums"
kc --resume --split 100K 16 "$f" > /dev/null 2> "$work/err"
check "a resumed set with a byte changed in an earlier part: exit 2 (got $?)" [ $? -eq 2 ]
check "the refusal names the part and the line" grep -qE "s\.004\.txt'?: řádek [0-9]+ se liší.*bajt 5000 dílu" "$work/err"
check "the refused resume changed nothing" bash -c "cd '$work/proof' && sha256sum -c --quiet '$work/sums' && [ \$(ls | wc -l) -eq 9 ]"
# The part right before the one a resume goes on in is proven too.
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
printf 'X' | dd of="$work/proof/s.009.txt" bs=1 seek=700 conv=notrunc status=none
kc --resume --split 100K 16 "$f" > /dev/null 2> "$work/err"
check "a byte changed in the part before the resumed one: exit 2 (got $?)" [ $? -eq 2 ]
check "the refusal names that part" grep -qE "s\.009\.txt'?: řádek [0-9]+ se liší.*bajt 700 dílu" "$work/err"
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
head -c "$(size_of "$work/proof/s.003.txt")" /dev/urandom > "$work/proof/s.003.txt"
kc --resume --split 100K 16 "$f" > /dev/null 2> "$work/err"
check "a part of random bytes of the right size is refused" grep -qE "s\.003\.txt'?: řádek [0-9]+ se liší.*bajt 0 dílu" "$work/err"
kc --split 100K 16 "$f" 2> /dev/null
rm "$work/proof"/s.01[0-7].txt
kc --resume --split 100K 16 "$f" 2> /dev/null
check "a set whose kept parts are exact is completed" exact --split 100K 16 "$f"
rm -rf "$work/proof"

# --- Done only for the file the name reaches, whole ---------------------------
f="$work/cut.txt"
start_held "$f" 24 "$f"
truncate -s 0 "$f"
kill -CONT "$held"
wait "$held"
code=$?
check "a file cut by another program during the run: exit 1 (got $code)" [ "$code" -eq 1 ]
f="$work/moved.txt"
"$cli" 24 "$f" 2> "$work/err" &
held=$!
wait_for has_bytes "$f"
kill -STOP "$held"
mv "$f" "$work/elsewhere.txt"
finish_held
check "a file moved away during the run: exit 1 (got $?)" [ $? -eq 1 ]
check "a file moved away: said" grep -q "zkrátil, přesunul nebo nahradil" "$work/err"
check "a file moved away: no Dogenerováno!" bash -c "! grep -q 'Dogenerováno!' '$work/err'"

# --- Writes and cuts that fail -----------------------------------------------
f="$work/double.txt"
with_faults write@3000000=EIO,ftruncate=EIO "$cli" 20 "$f" > /dev/null 2> "$work/err"
check "a write failure whose cut fails too: exit 1 (got $?)" [ $? -eq 1 ]
check "a double fault says the file may end inside a line" grep -q "může proto končit uprostřed řádku; --resume" "$work/err"
kc --resume 20 "$f" 2> /dev/null
check "--resume then completes that file" exact 20 "$f"
# The lines are made on a second thread where the process may use two
# processors, and on this one alone where it may use one: the same whole lines.
cores=("")
if command -v taskset > /dev/null && [ "$(taskset -c -p $$ | tr -cd ',-' | wc -c)" -gt 0 ]; then
    cores+=("$(taskset -c -p $$ | sed 's/.*: //; s/[,-].*//')")
fi
for core in "${cores[@]}"; do
    where=${core:+on core $core alone}
    pin=()
    [ -z "$core" ] || pin=(taskset -c "$core")
    rm -f "$work/single.txt"
    with_faults write@3000000=EIO "${pin[@]}" "$cli" 20 "$work/single.txt" > /dev/null 2> "$work/err"
    check "a write failure whose cut succeeds says nothing of a cut line $where" bash -c "! grep -q 'uprostřed řádku' '$work/err'"
    check "a write failure whose cut succeeds ends on a whole line $where" \
        [ "$(tail -c 2 "$work/single.txt" | od -An -c | tr -d ' ')" = '\r\n' ]
    kc --check 20 "$work/single.txt" > /dev/null 2> "$work/check-err"
    check "--check of it finds only lines missing $where" grep -q "řádek [0-9]* chybí" "$work/check-err"
done
printf 'precious' > "$work/kept.txt"
with_faults fallocate=ENOSPC "$cli" 16 "$work/kept.txt" > /dev/null 2>&1
check "a reservation that fails leaves the old file as it was" [ "$(cat "$work/kept.txt")" = precious ]
with_faults close=EIO "$cli" 12 "$work/close.txt" > /dev/null 2> "$work/err"
check "a close that fails is a failed run (exit $?)" bash -c "! grep -q 'Dogenerováno!' '$work/err'"
with_faults fdatasync=EIO "$cli" 12 "$work/sync.txt" > /dev/null 2> "$work/err"
check "a sync that fails is a failed run" bash -c "! grep -q 'Dogenerováno!' '$work/err'"
# A file system that takes no more at 2 GiB (as FUSE says it: EPERM) gives no
# command that cannot succeed, and names --split.
# (2 GiB on the disk, not in memory.)
shm=$(mktemp -d -p "$work")
with_faults write@2147483648=EPERM "$cli" --last 59999999 26 "$shm/limit.txt" > /dev/null 2> "$work/err"
check "a file system that takes no more: exit 1" [ $? -eq 1 ]
check "a file system that takes no more: names --split" grep -q "nepřijal soubor větší než.*--split" "$work/err"
check "a file system that takes no more: no resume command" bash -c "! grep -q -- '--resume' '$work/err'"
rm -rf "$shm"

# --- Signals over a stalled pipe ---------------------------------------------
for pair in TERM:143 INT:130 HUP:129; do
    sig=${pair%%:*}
    code=${pair##*:}
    mkfifo "$work/pipe"
    sleep 4 < "$work/pipe" &
    reader=$!
    set -m
    "$cli" 26 > "$work/pipe" 2> "$work/err" &
    writer=$!
    set +m
    sleep 1
    kill "-$sig" "$writer"
    wait_for gone "$writer"
    check "SIG$sig while standard output is a stalled pipe ends the run before its reader leaves" kill -0 "$reader"
    wait "$writer"
    got=$?
    check "SIG$sig over a stalled pipe: exit $code (got $got)" [ "$got" -eq "$code" ]
    check "SIG$sig over a stalled pipe: said" grep -q "Přerušeno. Výstup není úplný" "$work/err"
    kill "$reader" 2> /dev/null
    wait "$reader" 2> /dev/null
    rm -f "$work/pipe"
done

# --- File systems (root only) --------------------------------------------------
# fill_to FOLDER BYTES: fills the file system with bytes that do not compress
# until at most BYTES are free, by what statfs says.
fill_to() {
    local k=0 free chunk
    while :; do
        sync -f "$1"
        free=$(($(stat -f -c %a "$1") * $(stat -f -c %S "$1")))
        [ "$free" -le "$2" ] && break
        chunk=$((free - $2))
        [ "$chunk" -gt 16777216 ] && chunk=16777216
        [ "$chunk" -lt 4096 ] && chunk=4096
        k=$((k + 1))
        head -c "$chunk" /dev/urandom > "$1/filler.$k" 2> /dev/null || break
    done
    sync -f "$1"
}
# An old file on a file system tuned around the output's size is either
# refused and kept byte for byte, or replaced by the exact output.
try_replacing() { # try_replacing NAME MKFS MOUNT_OPTIONS IMAGE_SIZE
    local name=$1 mkfs=$2 options=$3 size=$4 outcomes= extra
    local image="$work/$name.img" folder="$work/$name"
    mkdir -p "$folder"
    size20=$(kc --stats --first 0 20 | sed -n 's/^Přesná velikost: \([0-9]*\) B\( (.*)\)\?$/\1/p')
    for extra in -1048576 -4096 0 4096 1048576 8388608; do
        rm -f "$image"
        truncate -s "$size" "$image"
        $mkfs "$image" > /dev/null 2>&1 || { skipped "$name: mkfs failed"; return; }
        mount -o "loop,$options" "$image" "$folder" 2> /dev/null || { skipped "$name: cannot mount"; return; }
        mounts+=("$folder")
        # Text, which compression makes smaller than its blocks say.
        "$reference" 10 | head -c 12000 > "$folder/old.txt"
        cp "$folder/old.txt" "$work/old.txt"
        fill_to "$folder" $((size20 + extra))
        kc 20 "$folder/old.txt" > /dev/null 2> "$work/err"
        code=$?
        if [ "$code" -eq 0 ] && exact 20 "$folder/old.txt"; then
            outcomes+=" $extra:done"
        elif [ "$code" -eq 1 ] && grep -q "Disk Full" "$work/err" && cmp -s "$work/old.txt" "$folder/old.txt"; then
            outcomes+=" $extra:refused"
        else
            outcomes+=" $extra:BROKEN"
            fail "$name, $extra bytes beside the output: exit $code, $(tr '\n' ' ' < "$work/err"), old file $(size_of "$folder/old.txt") bytes"
        fi
        umount "$folder"
        unset 'mounts[-1]'
    done
    rm -f "$image"
    echo "$name, free space beside the output's size:$outcomes"
    check "$name: with 8 MiB to spare the old file is replaced" bash -c "[[ '$outcomes' == *' 8388608:done'* ]]"
    check "$name: a MiB short, the old file is kept" bash -c "[[ '$outcomes' == *' -1048576:refused'* ]]"
}
# Another program fills the disk while an old file is replaced (slowed writes,
# dd beside): the reservation of the new file holds on copy-on-write file
# systems and over reflinked blocks too, so the run completes exactly, or is
# refused before anything changes; the old file (and a reflinked copy) stays.
try_filling_during() { # try_filling_during NAME MKFS MOUNT_OPTIONS IMAGE_SIZE
    local name=$1 mkfs=$2 options=$3 size=$4
    local image="$work/$name-dd.img" folder="$work/$name-dd"
    mkdir -p "$folder"
    rm -f "$image"
    truncate -s "$size" "$image"
    $mkfs "$image" > /dev/null 2>&1 || { skipped "$name: mkfs failed"; return; }
    mount -o "loop,$options" "$image" "$folder" 2> /dev/null || { skipped "$name: cannot mount"; return; }
    mounts+=("$folder")
    "$reference" 21 > "$folder/old.txt"
    cp "$folder/old.txt" "$work/old.txt"
    # coreutils shares the blocks where the file system can (XFS with reflink, btrfs).
    cp --reflink=auto "$folder/old.txt" "$folder/backup.txt"
    fill_to "$folder" $(($(kc --stats --first 0 20 | sed -n 's/^Přesná velikost: \([0-9]*\) B.*/\1/p') + 16777216))
    with_faults write=10 "$cli" 20 "$folder/old.txt" > /dev/null 2> "$work/err" &
    local run=$!
    wait_for test -e "$folder/.old.txt.kombinace"
    dd if=/dev/zero of="$folder/dd-filler" bs=1M 2> /dev/null
    wait "$run"
    local code=$?
    if [ "$code" -eq 0 ]; then
        check "$name, a disk filled during the run: the file is the output" exact 20 "$folder/old.txt"
    else
        check "$name, a disk filled during the run: refused before anything changed, not midway" \
            bash -c "grep -q 'Disk Full' '$work/err' && ! grep -q 'není úplný' '$work/err' && cmp -s '$work/old.txt' '$folder/old.txt'"
    fi
    check "$name, a disk filled during the run: the copy of the old file is whole" cmp -s "$work/old.txt" "$folder/backup.txt"
    check "$name, a disk filled during the run: nothing is left beside it" [ ! -e "$folder/.old.txt.kombinace" ]
    umount "$folder"
    unset 'mounts[-1]'
    rm -f "$image"
}
if ! is_root; then
    skipped "btrfs, XFS, ext4 without inodes and FUSE need root"
else
    if command -v mkfs.ext4 > /dev/null; then
        # A file system without a free inode: a new file (or a replacement) has no room, which is said.
        image="$work/inodes.img"
        folder="$work/inodes"
        mkdir -p "$folder"
        truncate -s 8M "$image"
        if mkfs.ext4 -q -F -N 16 "$image" > /dev/null 2>&1 && mount -o loop "$image" "$folder" 2> /dev/null; then
            mounts+=("$folder")
            printf 'precious' > "$folder/old.txt"
            for k in $(seq 64); do : 2> /dev/null > "$folder/f$k" || break; done
            kc 10 "$folder/new.txt" > /dev/null 2> "$work/err"
            check "no free inode: a new file is Disk Full" grep -q "^kombinace-cli: Disk Full" "$work/err"
            check "no free inode: said so" grep -q "není místo pro nový soubor" "$work/err"
            kc 10 "$folder/old.txt" > /dev/null 2> "$work/err"
            check "no free inode: a replacement is said so too" grep -q "není místo pro nový soubor" "$work/err"
            check "no free inode: the old file stays" [ "$(cat "$folder/old.txt")" = precious ]
            umount "$folder"
            unset 'mounts[-1]'
        else
            skipped "no ext4 image with few inodes"
        fi
        rm -f "$image"
    fi
    if command -v mkfs.btrfs > /dev/null; then
        try_replacing btrfs-zstd "mkfs.btrfs -q -f" compress-force=zstd 160M
        try_replacing btrfs "mkfs.btrfs -q -f" defaults 160M
        try_filling_during btrfs "mkfs.btrfs -q -f" defaults 256M
    else
        skipped "no mkfs.btrfs"
    fi
    if command -v mkfs.xfs > /dev/null; then
        try_replacing xfs "mkfs.xfs -q -f" defaults 320M
        try_filling_during xfs-reflink "mkfs.xfs -q -f -m reflink=1" defaults 320M
    else
        skipped "no mkfs.xfs"
    fi
    # FAT through FUSE: the kernel names it fuseblk and not its limits.
    if command -v fusefat > /dev/null && command -v mkfs.vfat > /dev/null && [ -e /dev/fuse ]; then
        image="$work/fat.img"
        folder="$work/fat"
        mkdir -p "$folder"
        truncate -s 6G "$image"
        mkfs.vfat -F 32 "$image" > /dev/null 2>&1
        if fusefat -o rw+ "$image" "$folder" > /dev/null 2>&1; then
            mounts+=("$folder")
            # fusefat refuses every growth of a file's length, so no probe tells its
            # largest file there: a new file is written, and an old one, longer or
            # shorter, is replaced by a new file beside it.
            kc 10 "$folder/new.txt" 2> /dev/null
            check "FAT through FUSE: a new file is written" exact 10 "$folder/new.txt"
            printf 'precious' > "$folder/old.txt"
            kc 14 "$folder/old.txt" 2> /dev/null
            check "FAT through FUSE: an output longer than the old file replaces it" exact 14 "$folder/old.txt"
            kc 8 "$folder/old.txt" > /dev/null 2> "$work/err"
            check "FAT through FUSE: a shorter output replaces it too" exact 8 "$folder/old.txt"
            check "FAT through FUSE: nothing is left beside it" [ ! -e "$folder/.old.txt.kombinace" ]
            umount "$folder"
            unset 'mounts[-1]'
        else
            skipped "fusefat cannot mount here"
        fi
        rm -f "$image"
    else
        skipped "no fusefat"
    fi
fi

summary
