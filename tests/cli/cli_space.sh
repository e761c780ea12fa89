#!/usr/bin/env bash
# Space, quota, size limits and small file systems (the file systems as root only).
# Usage: cli_space.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
source "$(dirname "$0")/common.sh"

# A reservation refused for lack of quota is no space: the old file stays as it was.
if native && [ -n "${KOMBINACE_FAULT_INJECTION:-}" ]; then
    printf 'precious' > "$work/quota.txt"
    with_faults fallocate=EDQUOT "$cli" 16 "$work/quota.txt" > /dev/null 2> "$work/err"
    check "over quota: exit 1" [ $? -eq 1 ]
    check "over quota: Disk Full" grep -q "Disk Full" "$work/err"
    check "over quota: the old file is as it was" [ "$(cat "$work/quota.txt")" = precious ]
    with_faults fallocate=EDQUOT "$cli" 16 "$work/quota-new.txt" > /dev/null 2>&1
    check "over quota: no new file is left" [ ! -e "$work/quota-new.txt" ]
fi

# The process's file size limit (ulimit -f, in KiB) is checked before the old file is touched.
if native; then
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
if ! native || ! is_root; then
    skipped "the small file systems need root and a native build"
elif mount_on -t tmpfs -o size=1m tmpfs "$tiny"; then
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
    rm -f "$tiny"/*.txt
    # Another user's unfinished replacement beside the name takes room that the run leaves it: the refusal names it.
    head -c 600000 /dev/zero > "$tiny/.room.txt.ABCDEF.kombinace"
    chown nobody "$tiny/.room.txt.ABCDEF.kombinace"
    expect_failure "a lack of space with another user's leftover beside the name" 1 "Nedostatek místa" 15 "$tiny/room.txt"
    check "the refusal names the file that takes the room, which stays" \
        bash -c "grep -q 'Místo zabírá i soubor .*\.room\.txt\.ABCDEF\.kombinace, 585\.94 KiB (600000 B), který tento běh nechává, jak je' '$work/err' && [ \"\$(stat -c %s '$tiny/.room.txt.ABCDEF.kombinace')\" -eq 600000 ]"
    umount "$tiny"
    # On 880 KiB, 221 parts of 3000 bytes fit as bytes but not as pages: the run is refused,
    # an older part stays as it was, nothing is left and the free space is what it was.
    if mount_on -t tmpfs -o size=880k tmpfs "$tiny"; then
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
has_outcome() { [[ "$outcomes" == *" $1"* ]]; }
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
size17=$(kc --stats --first 0 17 | tr -d '\r' | sed -n 's/^Přesná velikost: \([0-9]*\) B\( (.*)\)\?$/\1/p')
"$reference" 17 > "$work/full17"
if native && is_root && command -v mkfs.ext2 > /dev/null; then
    for block in 1024 4096; do
        outcomes=
        for extra in -4096 0 4096 16384 65536; do
            truncate -s 16M "$image"
            mkfs.ext2 -q -F -b "$block" "$image" > /dev/null 2>&1
            mount_on -o loop "$image" "$ext2" || break
            printf 'precious' > "$ext2/old.txt"
            tune_free "$ext2" $((size17 + extra))
            kc 17 "$ext2/old.txt" 2> "$work/err"
            code=$?
            if [ "$code" -eq 0 ] && cmp -s "$work/full17" "$ext2/old.txt"; then
                outcomes+=" $extra:done"
            elif [ "$code" -eq 1 ] && grep -qE "Nedostatek místa|se vedle starého nevejde" "$work/err" && [ "$(cat "$ext2/old.txt")" = precious ]; then
                outcomes+=" $extra:refused"
            else
                outcomes+=" $extra:BROKEN"
                fail "ext2, $block-byte blocks, $extra bytes beside the output: exit $code, $(cat "$work/err")"
            fi
            umount "$ext2"
        done
        echo "ext2 with $block-byte blocks, free space beside the output's size:$outcomes"
        check "ext2, $block-byte blocks: exactly enough space for the data is refused" has_outcome 0:refused
        check "ext2, $block-byte blocks: 64 KiB to spare completes" has_outcome 65536:done
    done
    rm -f "$image"
else
    skipped "ext2 with tuned free space needs root, mkfs.ext2 and a native build"
fi

# A file system without reservation (ext2) that fills up during the run, on a
# loop image of its own (root only): the file ends on its last whole line, the
# message counts its lines and names the command that completes it, and that
# command completes it once there is space again.
image="$work/ext2.img"
ext2="$work/ext2"
mkdir -p "$ext2"
if native && is_root && command -v mkfs.ext2 > /dev/null &&
    truncate -s 128M "$image" && mkfs.ext2 -q -F -b 4096 "$image" > /dev/null 2>&1 &&
    mount_on -o loop "$image" "$ext2"; then
    target="$ext2/out.txt"
    # 66 MB: a Release build writes them before a busy machine's poll would hold it.
    held_faults=write=20 start_held "$target" --last 1999999 26 "$target" 2> "$work/err"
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
    read -r -a words <<< "$command"
    kc "${words[@]}" 2> /dev/null
    check "the printed command completes the file" [ $? -eq 0 ]
    check "the completed file is exact" cmp -s "$target" <("$reference" 26 0 2000000)
    umount "$ext2"
else
    skipped "ext2 filling up during a run needs root, mkfs.ext2 and a native build"
fi
rm -f "$image"

summary
