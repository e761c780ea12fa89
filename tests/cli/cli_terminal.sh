#!/usr/bin/env bash
# kombinace-cli's progress line in a real terminal (tmux): in 40 columns it
# stays on one screen line and never wraps; a terminal narrowed during the run
# gets lines that fit its new width; the wait for the disk is said.
# Usage: cli_terminal.sh KOMBINACE_CLI REFERENCE_LINES [RUNNER...]
source "$(dirname "$0")/common.sh"

if ! native; then
    skipped "the terminal checks drive the native program in tmux"
    summary
    exit
fi
command -v tmux > /dev/null || { fail "tmux is missing"; summary; exit; }
export LANG=C.UTF-8
printf 'set -g status off\n' > "$work/tmux.conf"
# Each terminal has a server of its own: a new session started on the socket of
# a server that is still going away after kill-server fails with "server exited
# unexpectedly" (about one start in four here).
terminals=0
socket="$work/tmux0.socket"
tm() { tmux -u -S "$socket" -f "$work/tmux.conf" "$@"; }
# in_terminal COLUMNS FAULTS ARGS...: runs the program in a terminal of that
# width with the calls of FAULTS waiting, so that the run lasts a few seconds.
in_terminal() {
    local columns=$1 faults=$2
    shift 2
    tm kill-server 2> /dev/null
    terminals=$((terminals + 1))
    socket="$work/tmux$terminals.socket"
    rm -f "$work/ended"
    # The pane stays after the run, with nothing of tmux's own on it.
    tm new-session -d -x "$columns" -y 20 \
        "$(faulted_env "$faults" && printf '%q ' "${faulted[@]}" "$cli") $*; touch '$work/ended'; sleep 600"
}
ended() { [ -e "$work/ended" ]; }
# The screen's rows with text.
screen() { tm capture-pane -p | grep -v '^$'; }
shows_progress() { screen | grep -q "^Položka"; }
trap 'tm kill-server 2> /dev/null; cleanup' EXIT

# 40 columns: the three lines of statistics, one progress line rewritten in
# place (its fullest form that fits), the wait for the disk said on it, and
# the final line; nothing wrapped.
in_terminal 40 "write=60,fdatasync=1200" 20 "$work/t40.txt"
wait_for tm capture-pane -p > /dev/null
seen_sync=
for _ in $(seq 600); do
    screen | grep -q "^Čekám, až disk uloží zapsaná data…" && seen_sync=yes
    ended && break
    sleep 0.05
done
screen > "$work/screen40"
on_failure() { sed 's/^/    | /' "$work/screen40"; }
check "the run ended" ended
check "the progress line said that it waited for the disk" [ -n "$seen_sync" ]
check "one progress line in 40 columns" [ "$(sed -n '/^Přesná velikost/,$p' "$work/screen40" | wc -l)" -eq 3 ]
check "the final progress line" grep -qx "Položka 1048576 z 1048576 (100 %)" "$work/screen40"
check "Dogenerováno! after it" [ "$(tail -n 1 "$work/screen40")" = "Dogenerováno!" ]
check "no row fills the terminal's width" [ "$(LC_ALL=C.UTF-8 wc -L < "$work/screen40")" -lt 40 ]
"$reference" 20 | cmp -s - "$work/t40.txt"
check "the file is whole" [ $? -eq 0 ]

# Narrowed to 30 columns during the run: the lines after it fit 29 columns.
in_terminal 80 "write=60" 20 "$work/t30.txt"
check "the progress shown in 80 columns" wait_for shows_progress
tm resize-window -x 30
wait_for ended
screen > "$work/screen30"
on_failure() { sed 's/^/    | /' "$work/screen30"; }
check "the narrowed run ended" ended
check "the final line after the narrowing fits" [ "$(tail -n 2 "$work/screen30" | head -n 1 | LC_ALL=C.UTF-8 wc -L)" -lt 30 ]
check "Dogenerováno! after it" [ "$(tail -n 1 "$work/screen30")" = "Dogenerováno!" ]
summary
