#!/usr/bin/env bash
# An old file stays whole until its replacement is complete, and every stop
# leaves something that --resume completes: one signal, two (SIGTERM: a
# background job of a script ignores SIGINT), kill -9, a write
# that fails, a stop during the reservation; for a replacement over a longer,
# a shorter and an equal old file and for a re-split over a set of other part
# sizes. The signals and kill -9 need the program itself (no runner).
source "$(dirname "$0")/common.sh"

# whole_set BASE EXT N [ARGS…]: the parts BASE.*.EXT, in order, are exactly the output.
whole_set() { local base=$1 ext=$2; shift 2; cmp -s <(cat "$base".*."$ext") <("$reference" "$@"); }
on_failure() { if [ -f "$work/err" ]; then sed "s/^/    /" "$work/err"; fi; }
# stop_held SIGNAL: holds the run in the background still, sends it SIGNAL
# and lets it go on, so that the signal comes before its end on any machine.
stop_held() { kill -STOP "$pid"; kill "-$1" "$pid"; kill -CONT "$pid"; }
# begun FOLDER: the run in the background has made a replacement there, or has ended.
begun() { [ -n "$(find "$1" -name '.*.kombinace')" ] || ! kill -0 "$pid" 2> /dev/null; }
no_replacement_left() { [ -z "$(find "$work/$1" -name '.*.kombinace')" ]; }
# kill_at_moment I FOLDER ARGS…: starts a run with ARGS (its writes slowed), kills
# it with SIGKILL I × 9 ms after it made its replacement in FOLDER (under the
# work folder), and counts in midway the kills that left the replacement unfinished.
kill_at_moment() {
    local i=$1 folder=$2
    shift 2
    start_faulty write=30 "$@" > /dev/null 2>&1
    wait_for begun "$work/$folder"
    sleep "$(printf '0.%03d' $((i * 9)))"
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    no_replacement_left "$folder" || midway=$((midway + 1))
}

if ! native; then
    skipped "signals and kill -9 reach only the program itself"
    summary
    exit
fi

# Old files longer than, shorter than and as long as the output of n = 18 (8 MB:
# fifteen blocks of lines, each write slowed so that a run lasts a few tenths of a second).
"$reference" 19 > "$work/longer"
"$reference" 17 > "$work/shorter"
"$reference" 18 > "$work/equal"
{ cat "$work/equal"; printf 'x'; } > "$work/byte-longer"
cases="longer shorter equal byte-longer"

# --- One signal, two, a failing write: the old file stays, the command completes
for old in $cases; do
    mkdir -p "$work/stop-$old"
    f="$work/stop-$old/out.txt"
    for how in TERM TERM2 EIO; do
        cp "$work/$old" "$f"
        case $how in
        TERM | TERM2)
            start_faulty write=40 18 "$f" > /dev/null 2> "$work/err"
            wait_for replacement_has_bytes "$f"
            stop_held TERM
            [ "$how" = TERM2 ] && kill -TERM "$pid"
            wait "$pid"
            code=$?
            check "$old, SIG$how: exit 143 (got $code)" [ "$code" -eq 143 ]
            ;;
        EIO)
            with_faults write@5000000=EIO "$cli" 18 "$f" > /dev/null 2> "$work/err"
            check "$old, a write that fails: exit 1" [ $? -eq 1 ]
            ;;
        esac
        check "$old, $how: the old file is as it was" cmp -s "$f" "$work/$old"
        if [ "$how" != TERM2 ] || not grep -q "Ukončeno hned" "$work/err"; then
            check "$old, $how: said what stayed and what holds the lines" \
                grep -q "zůstal, jak byl; nový soubor .*\.out\.txt\.[A-Za-z0-9]\{6\}\.kombinace.*není úplný" "$work/err"
        fi
        check "$old, $how: the printed command completes it" run_printed_command "$work/err"
        check "$old, $how: the file is the output" same "$f" 18
        check "$old, $how: nothing is left beside it" no_replacement_left "stop-$old"
    done
done

# --- A stop while the space is being set aside --------------------------------
mkdir "$work/reserving"
f="$work/reserving/old.txt"
cp "$work/longer" "$f"
# Each 64 MiB step of the reservation waits 0.3 s: three steps for n = 22.
start_faulty fallocate=300 22 "$f" > /dev/null 2> "$work/err"
wait_for replacement_of_exists "$f"
sleep 0.2
stop_held TERM
wait "$pid"
check "a stop during the reservation: the old file is as it was" cmp -s "$f" "$work/longer"
check "a stop during the reservation: the printed command completes it" run_printed_command "$work/err"
check "a stop during the reservation: the file is the output" same "$f" 22

# --- A re-split over a set of other part sizes, stopped -----------------------
for sizes in "100K 1M" "1M 100K"; do
    read -r before after <<< "$sizes"
    folder="$work/resplit-$before-$after"
    mkdir "$folder"
    kc --split "$before" 18 "$folder/s.txt" 2> /dev/null
    start_faulty write=40 --split "$after" 18 "$folder/s.txt" > /dev/null 2> "$work/err"
    # The old parts past the new plan (eight parts of 1M) are held until the new set is complete.
    past_plan() { ls "$folder" | grep '^s\.[0-9]*\.txt$' | awk -F. '$2 + 0 > 8' | (cd "$folder" && xargs -r md5sum); }
    strays_before=$(past_plan)
    wait_for bash -c "ls -A '$folder' | grep -q kombinace"
    sleep 0.1
    stop_held TERM
    wait "$pid"
    if [ "$after" = 1M ]; then
        strays_kept() { [ -n "$strays_before" ] && [ "$(past_plan)" = "$strays_before" ]; }
        check "re-split $before to $after, stopped: the old parts past the new plan are as they were" strays_kept
    fi
    check "re-split $before to $after, stopped: the printed command completes it" run_printed_command "$work/err"
    check "re-split $before to $after: the set is the output" whole_set "$folder/s" txt 18
    check "re-split $before to $after: nothing is left beside it" no_replacement_left "resplit-$before-$after"
done

# --- kill -9 at many moments --------------------------------------------------
# From the moment the replacement exists on, each time the named file is the
# old one byte for byte or the whole output, and --resume with the run's own
# arguments completes what was left. (Before it, there is only the old file,
# which a resume of another output refuses untouched.)
moments=24
for old in $cases; do
    mkdir "$work/kill-$old"
    f="$work/kill-$old/out.txt"
    broken=0
    midway=0
    for i in $(seq "$moments"); do
        cp "$work/$old" "$f"
        # The moments count from the replacement's creation (a slow start says nothing of them).
        kill_at_moment "$i" "kill-$old" 18 "$f"
        if ! cmp -s "$f" "$work/$old" && ! same "$f" 18; then
            fail "$old, kill -9 at moment $i: the named file is neither the old one nor the output"
            broken=$((broken + 1))
        fi
        kc --resume 18 "$f" > /dev/null 2> "$work/err"
        if ! same "$f" 18 || ! no_replacement_left "kill-$old"; then
            fail "$old, kill -9 at moment $i: --resume did not complete it: $(tail -n 2 "$work/err" | tr "\n" " ")"
            broken=$((broken + 1))
        fi
    done
    echo "over the $old file: $midway of $moments kills left an unfinished replacement"
    check "$old: $moments moments of kill -9, each left the old file or the output and resumed" [ "$broken" -eq 0 ]
done
folder="$work/kill-resplit"
mkdir "$folder"
broken=0
midway=0
for i in $(seq "$moments"); do
    rm -f "$folder"/* "$folder"/.??*
    kc --split 300K 18 "$folder/s.txt" 2> /dev/null
    kill_at_moment "$i" kill-resplit --split 1M 18 "$folder/s.txt"
    kc --resume --split 1M 18 "$folder/s.txt" > /dev/null 2> "$work/err"
    if ! whole_set "$folder/s" txt 18 || ! no_replacement_left kill-resplit; then
        fail "re-split, kill -9 at moment $i: --resume did not complete the set: $(tail -n 2 "$work/err" | tr "\n" " ")"
        broken=$((broken + 1))
    fi
done
echo "re-split: $midway of $moments kills left an unfinished replacement"
check "re-split: $moments moments of kill -9, each resumed to the whole set" [ "$broken" -eq 0 ]

summary
