#!/usr/bin/env bash
# Starts the built kombinace in a real X server and uses it as a person would:
# looks at the first screen, types a length, clicks "Generuj", names the file in
# the save dialog, confirms "Dogenerováno!", checks the file and closes the
# window; then closes the window during a long run, lets it go on, closes it
# again, stops it and completes its file.
# Usage: end_to_end.sh KOMBINACE REFERENCE_LINES KOMBINACE_CLI
set -euo pipefail
program=$1
reference=$2
cli=$3
KOMBINACE_FAULT_INJECTION=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/xsession.sh"

source "$here/../common/checks.sh"
end_the_program() { kill "$pid" 2> /dev/null || true; }
stop_at_first_failure=end_the_program

# Without an X server behind DISPLAY the program says so instead of aborting.
for display in "" ":987"; do
    set +e
    DISPLAY=$display WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" > /dev/null 2> start.err
    code=$?
    set -e
    [ "$code" -eq 1 ] || { echo "FAIL: DISPLAY='$display': exit $code: $(cat start.err)"; exit 1; }
    grep -q "není k dispozici žádný displej" start.err || { echo "FAIL: DISPLAY='$display': $(cat start.err)"; exit 1; }
    rm -f start.err
    pass
done

# The arguments are read before the display is looked for: an unknown option or
# an argument is one Czech line and exit 2 without a display too; Qt's own
# options are taken (and lead to the display check here).
for pair in "--bogus:Neznámá volba „--bogus“" "-bogus:Neznámá volba „-bogus“" "soubor.txt:Nečekaný argument „soubor.txt“" \
    "-style:Volba „-style“ potřebuje hodnotu"; do
    set +e
    DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" "${pair%%:*}" > /dev/null 2> option.err
    code=$?
    set -e
    [ "$code" -eq 2 ] && [ "$(wc -l < option.err)" -eq 1 ] &&
        grep -qF "kombinace: ${pair#*:}" option.err && grep -qF "Nápověda: kombinace --help" option.err ||
        fail "kombinace ${pair%%:*} without a display: exit $code: $(cat option.err)"
    pass
done
for qt_option in "-style fusion" "--style=fusion" "-reverse"; do
    set +e
    # shellcheck disable=SC2086
    DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" $qt_option > /dev/null 2> option.err
    code=$?
    set -e
    [ "$code" -eq 1 ] && grep -q "není k dispozici žádný displej" option.err ||
        fail "kombinace $qt_option without a display: exit $code: $(cat option.err)"
    pass
done
rm -f option.err

# --help and --version answer on standard output without a display or a window.
for pair in "--help:^Použití: kombinace " "--version:^kombinace [0-9]*\.[0-9]*\.[0-9]*\$"; do
    option=${pair%%:*}
    set +e
    DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" "$option" > option.out 2> option.err
    code=$?
    set -e
    [ "$code" -eq 0 ] && grep -q "${pair#*:}" option.out && [ ! -s option.err ] ||
        fail "kombinace $option: exit $code: $(cat option.out option.err)"
    pass
done
rm -f option.out option.err

# On the disk: the long run below is slowed down rather than large.
work=$(mktemp -d)
pid=
trap 'kill $pid 2> /dev/null || true; stop_x_session; remove_folder "$work"' EXIT
start_x_session

cd "$work"
# An option the window does not know: one line and exit 2, no window.
set +e
XDG_RUNTIME_DIR="$work" "$program" --bogus > /dev/null 2> option.err
code=$?
set -e
[ "$code" -eq 2 ] && [ "$(wc -l < option.err)" -eq 1 ] && grep -qF "kombinace: Neznámá volba „--bogus“." option.err ||
    fail "kombinace --bogus: exit $code: $(cat option.err)"
pass
rm -f option.err
start_kombinace "$program" "$work"
pid=$KOMBINACE_PID
main=$KOMBINACE_WINDOW

# The first screen shows the statistics, two lines of text where the design
# had the one word "lblStats".
import -window "$main" first.png
bands=$(convert first.png -crop 214x32+16+63 +repage -colorspace gray -threshold 50% -negate \
    -scale 1x32! -threshold 1% txt:- | awk -F'[ ,:]+' 'NR > 1 { dark = ($0 ~ /#FFFFFF|white/) }
        NR > 1 { if (dark && !inside) bands++; inside = dark } END { print bands + 0 }')
[ "$bands" -eq 2 ] || fail "the statistics label shows $bands lines of text at start-up"
pass

# The window carries its own icon in all six sizes, not the window manager's
# generic one (-len: xprop shows only the first 256 KiB of a property otherwise).
icons=$(xprop -len 100000000 -id "$main" _NET_WM_ICON 2> /dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr -dc '0-9x\n' | sort -n | tr '\n' ' ')
[ "$icons" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] || fail "the window's icons are: '$icons'"
pass

# Centred on the 1024 x 768 screen by its frame, title bar included, not by its client area.
read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
client_x=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ { print $NF }')
client_y=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ { print $NF }')
read -r width height < <(xwininfo -id "$main" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
centre_x=$((client_x - left + (width + left + right) / 2))
centre_y=$((client_y - top + (height + top + bottom) / 2))
[ "$centre_x" -ge 510 ] && [ "$centre_x" -le 514 ] && [ "$centre_y" -ge 382 ] && [ "$centre_y" -le 386 ] ||
    fail "the frame's centre is at $centre_x, $centre_y (frame $left $right $top $bottom, client $client_x $client_y)"
pass

# start_run LENGTH NAME [as-it-opens]: types the length into the box, clicks
# "Generuj" and names the file in the save dialog. As the window opens, the
# length box has the focus and its whole text is selected, so typing replaces
# it (9 stays 9 rather than making 910, which would read as 32).
start_run() {
    if [ "${3:-}" != as-it-opens ]; then
        # The length box sits at the right of the first row.
        xdotool mousemove --window "$main" 275 27 click 1
        xdotool key ctrl+a
    fi
    xdotool type --delay 40 "$1"
    # Clicking "Generuj" takes the focus from the box, which settles its text first.
    xdotool mousemove --window "$main" 268 66 click 1
    local dialog
    dialog=$(wait_for_window "Kam to mám naklopit")
    sleep 0.3
    xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
    xdotool type --delay 40 "$2"
    xdotool key Return
}
start_run 9 vystup as-it-opens

info=$(wait_for_window "kombinace")
sleep 0.2
xdotool windowactivate --sync "$info" > /dev/null 2>&1 || true
xdotool key Return

wait_until_gone kombinace || true

# A name in a folder that does not exist: the window says so and asks again.
xdotool mousemove --window "$main" 268 66 click 1
dialog=$(wait_for_window "Kam to mám naklopit")
sleep 0.3
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
xdotool key ctrl+a
xdotool type --delay 40 "$work/no-such-folder/x.txt"
xdotool key Return
warning=$(wait_for_window "kombinace") || fail "no message about the missing folder"
import -window "$warning" missing.png
sleep 0.2
xdotool windowactivate --sync "$warning" > /dev/null 2>&1 || true
xdotool key Return
dialog=$(wait_for_window "Kam to mám naklopit") || fail "the save dialog did not open again after the missing folder"
sleep 0.3
# Escape cancels it (pressed again while a busy machine still shows it).
for _ in $(seq 5); do
    window_shown "Kam to mám naklopit" || break
    xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
    xdotool key Escape
    wait_until_gone "Kam to mám naklopit" "" 30 && break
done
window_shown "Kam to mám naklopit" && fail "Escape did not close the save dialog"
[ ! -e "$work/no-such-folder" ] || fail "the missing folder was made"
pass

"$reference" 9 > expected.txt
cmp -s expected.txt vystup.txt || fail "vystup.txt differs from the expected lines for length 9, typed as the window opened"
pass

code=0
if ! close_idle_window "$pid" "$main"; then
    echo "FAIL: the program did not end when its window was closed"
    kill "$pid"
    exit 1
fi
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
pass

# A long run (n = 24, 610 MB, every write of a block of lines slowed to 20 ms), closed, let
# go on, closed again and stopped with "Zastavit" (Alt+Z). The stop waits for
# no disk: a sync of the file after it (20 MB or more by then) would meet the
# fault and kill the window.
faulted_env write=20,fdatasync@20000000=SIGKILL
printf '#!/bin/bash\nexec %s "$@"\n' "$(printf '%q ' "${faulted[@]}" "$program")" > slow-kombinace
chmod +x slow-kombinace
start_kombinace "$work/slow-kombinace" "$work"
pid=$KOMBINACE_PID
main=$KOMBINACE_WINDOW
start_run 24 velky
for _ in $(seq 400); do
    [ -f velky.txt ] && [ "$(stat -c %s velky.txt)" -gt 50000000 ] && break
    sleep 0.05
done
# The first close goes on ("Pokračovat" is the default); the second asks again.
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
question=$(wait_for_window "kombinace")
xdotool windowactivate --sync "$question" > /dev/null 2>&1 || true
sleep 0.2
xdotool key Return
wait_until_gone kombinace || true
size_then=$(stat -c %s velky.txt)
sleep 0.5
[ "$(stat -c %s velky.txt)" -gt "$size_then" ] && kill -0 "$pid" || fail "the run did not go on after Pokračovat"
pass
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
question=$(wait_for_window "kombinace") || fail "the second close during the run asked nothing"
xdotool windowactivate --sync "$question" > /dev/null 2>&1 || true
sleep 0.2
xdotool key alt+z
stopped=
for _ in $(seq 200); do
    stopped=$(xdotool search --onlyvisible --name "^kombinace\$" 2> /dev/null | grep -vx "$question" | head -n 1 || true)
    [ -n "$stopped" ] && break
    sleep 0.05
done
[ -n "$stopped" ] || fail "no information box after Zastavit"
# A clipboard manager (parcellite, which takes over what a program that ends leaves on the clipboard).
HOME="$work" parcellite -n > /dev/null 2>&1 &
clipboard_manager=$!
sleep 1
# "Kopírovat příkaz" (Alt+K) puts the command on the clipboard and leaves the box open.
# The window of a build tree names the tree's kombinace-cli by its path, as PATH does not find it.
command_copied=
for attempt in $(seq 10); do
    xdotool windowactivate --sync "$stopped" > /dev/null 2>&1 || true
    sleep 0.2
    xdotool key alt+k
    for _ in $(seq 20); do
        command_copied=$(timeout 5 xclip -selection clipboard -o 2> /dev/null || true)
        [ "$command_copied" = "$cli --resume 24 $work/velky.txt" ] && break 2
        sleep 0.05
    done
done
[ "$command_copied" = "$cli --resume 24 $work/velky.txt" ] || fail "Kopírovat příkaz put \"$command_copied\" on the clipboard"
xdotool search --onlyvisible --name "^kombinace\$" 2> /dev/null | grep -qx "$stopped" || fail "the box closed when the command was copied"
pass
# The clipboard manager takes the command when it next looks at the clipboard,
# which a busy machine delays: the program ends only once its history (which
# it writes at once) holds it, or the manager would find an empty clipboard.
for _ in $(seq 400); do
    grep -qaF -- "$cli --resume 24 $work/velky.txt" "$work/.local/share/parcellite/history" 2> /dev/null && break
    sleep 0.05
done
# OK ends the program. A busy machine may map the box before it takes the
# keyboard: while the box is still there, OK is pressed again.
code=0
for attempt in $(seq 10); do
    if xdotool search --onlyvisible --name "^kombinace\$" 2> /dev/null | grep -qx "$stopped"; then
        xdotool windowactivate --sync "$stopped" > /dev/null 2>&1 || true
        sleep 0.2
        xdotool key Return
    fi
    for _ in $(seq 40); do
        kill -0 "$pid" 2> /dev/null || break 2
        sleep 0.05
    done
done
kill -0 "$pid" 2> /dev/null && fail "the program did not end after Zastavit (OK pressed $attempt times)"
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after Zastavit"
# The manager puts it back when it next finds the clipboard empty; one of its
# looks may have gone to the program as it ended, and GTK gives such a request
# up only after 30 s.
kept=
for _ in $(seq 225); do
    kept=$(timeout 5 xclip -selection clipboard -o 2> /dev/null || true)
    [ "$kept" = "$cli --resume 24 $work/velky.txt" ] && break
    sleep 0.2
done
kill "$clipboard_manager" 2> /dev/null || true
[ "$kept" = "$cli --resume 24 $work/velky.txt" ] ||
    fail "the copied command did not outlive the program under a clipboard manager: \"$kept\""
size=$(stat -c %s velky.txt)
[ "$size" -lt 609645882 ] || fail "the stopped file is complete"
[ "$(tail -c 2 velky.txt | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the stopped file does not end in CR LF"
pass

"$cli" --resume 24 velky.txt 2> /dev/null || fail "kombinace-cli --resume 24 velky.txt failed"
cmp -s velky.txt <("$reference" 24) || fail "the resumed file is not the output of 24 ($(stat -c %s velky.txt) bytes)"
rm -f velky.txt
pass
summary
