#!/usr/bin/env bash
# File systems (root only): btrfs and XFS tuned around the output's size, a
# disk filled during a run, ext4 without free inodes and FAT through FUSE.
# Usage: safety_filesystems.sh KOMBINACE_CLI REFERENCE_LINES (the fault-injection module in KOMBINACE_FAULT_INJECTION)
source "$(dirname "$0")/common.sh"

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
        mounted+=("$folder")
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
        unset 'mounted[-1]'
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
    mounted+=("$folder")
    "$reference" 21 > "$folder/old.txt"
    cp "$folder/old.txt" "$work/old.txt"
    # coreutils shares the blocks where the file system can (XFS with reflink, btrfs).
    cp --reflink=auto "$folder/old.txt" "$folder/backup.txt"
    fill_to "$folder" $(($(kc --stats --first 0 20 | sed -n 's/^Přesná velikost: \([0-9]*\) B.*/\1/p') + 16777216))
    with_faults write=10 "$cli" 20 "$folder/old.txt" > /dev/null 2> "$work/err" &
    local run=$!
    wait_for replacement_of_exists "$folder/old.txt"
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
    check "$name, a disk filled during the run: nothing is left beside it" no_replacement_beside "$folder/old.txt"
    umount "$folder"
    unset 'mounted[-1]'
    rm -f "$image"
}
# Blocks shared with a reflinked copy stay in use when the old file goes: a
# refusal for space advises removing the old file first only where that frees
# the room, and an old file that can only be written in place (another name
# reaches it) is refused before anything changes, as no overwrite of shared
# blocks can be reserved.
try_shared_blocks() { # try_shared_blocks MKFS IMAGE_SIZE
    local image="$work/shared.img" folder="$work/shared" copy
    mkdir -p "$folder"
    for copy in plain reflinked; do
        rm -f "$image"
        truncate -s "$2" "$image"
        $1 "$image" > /dev/null 2>&1 || { skipped "shared blocks: mkfs failed"; return; }
        mount -o loop "$image" "$folder" 2> /dev/null || { skipped "shared blocks: cannot mount"; return; }
        mounted+=("$folder")
        "$reference" 20 > "$folder/old.txt"
        if [ "$copy" = plain ]; then cp --reflink=never "$folder/old.txt" "$folder/copy.txt"; else cp --reflink=always "$folder/old.txt" "$folder/copy.txt"; fi
        fill_to "$folder" $(($(exact_size 20) - 1048576))
        kc 20 "$folder/old.txt" > /dev/null 2> "$work/err"
        if [ "$copy" = plain ]; then
            check "a plain old file: removing it first is the advice" grep -q "když ho nejdřív smažete" "$work/err"
        else
            check "an old file whose blocks a copy shares: refused for space ($(tail -n 1 "$work/err"))" grep -q "Disk Full" "$work/err"
            check "an old file whose blocks a copy shares: removing it would free nothing, and is not advised" \
                not grep -q "když ho nejdřív smažete" "$work/err"
            # A mode that a new file cannot be given leaves only writing in place.
            with_faults fchmod=EPERM "$cli" 12 "$folder/old.txt" > /dev/null 2> "$work/err"
            check "written in place over shared blocks: refused, and said why" grep -q 'nejde předem vyhradit' "$work/err"
            check "written in place over shared blocks: nothing has changed" exact 20 "$folder/old.txt"
        fi
        umount "$folder"
        unset 'mounted[-1]'
    done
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
            mounted+=("$folder")
            printf 'precious' > "$folder/old.txt"
            for k in $(seq 64); do : 2> /dev/null > "$folder/f$k" || break; done
            kc 10 "$folder/new.txt" > /dev/null 2> "$work/err"
            check "no free inode: a new file is Disk Full" grep -q "^kombinace-cli: Disk Full" "$work/err"
            check "no free inode: said so" grep -q "není místo pro nový soubor" "$work/err"
            kc 10 "$folder/old.txt" > /dev/null 2> "$work/err"
            check "no free inode: a replacement is said so too" grep -q "není místo pro nový soubor" "$work/err"
            check "no free inode: the old file stays" [ "$(cat "$folder/old.txt")" = precious ]
            umount "$folder"
            unset 'mounted[-1]'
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
        try_shared_blocks "mkfs.xfs -q -f -m reflink=1" 320M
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
            mounted+=("$folder")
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
            check "FAT through FUSE: nothing is left beside it" no_replacement_beside "$folder/old.txt"
            umount "$folder"
            unset 'mounted[-1]'
        else
            skipped "fusefat cannot mount here"
        fi
        rm -f "$image"
    else
        skipped "no fusefat"
    fi
fi

summary
summary
