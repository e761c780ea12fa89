#!/usr/bin/env bash
# kombinace.exe, the Win32 window, under Wine in a real X server, used as a
# person would: the first screen, a length typed into the box, "Generuj", a
# Czech file name without extension in the save dialog, "Dogenerováno!", the
# file against the reference; then a read-only file chosen, its error box, and
# a run that succeeds after it; then the window closed with exit code 0.
# Cancel in an error report ends the program with 1; a long run is closed,
# continued, closed again, stopped and completed with kombinace-cli. What a
# screen reader reads (oleacc), the access keys, the taskbar's progress, the
# last seconds of a run on a slow disk and the flash of a window left during
# its run are checked on the way.
# Usage: window_end_to_end.sh KOMBINACE_EXE REFERENCE_LINES WININSPECT_EXE WINEPREFIX KOMBINACE_CLI_EXE FAULT_INJECTION TASKBAR_SPY_DLL CRASHTHREAD_EXE HOLDFILE_EXE
set -euo pipefail
program=$1
reference=$2
inspector=$3
export WINEPREFIX=$4
cli=$5
fault_injection=$6
taskbar_spy=$7
crash_thread=$8
holdfile=$9
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/xsession.sh"

# Not below /dev: Wine does not show it as folders in its dialogs.
work=$(mktemp -d)
pid=
source "$here/../common/checks.sh"
source "$here/../common/runbound.sh"
bound_runs hang_ends_the_check
other=
# The taskbar list of the first window's session is taskbarspy.dll (Wine's own
# logs only a first call), which says every call. Wine looks the class up in
# the machine's part of the registry only, so that is changed, and set back.
spy_class='HKLM\Software\Classes\CLSID\{56FDF344-FD6D-11D0-958A-006097C9A090}\InprocServer32'
spy_registered=
register_taskbar_spy() {
    wine reg add "$spy_class" /ve /d "$(winepath -w "$taskbar_spy")" /f > /dev/null 2>&1 && spy_registered=yes
}
unregister_taskbar_spy() {
    [ -z "$spy_registered" ] || wine reg add "$spy_class" /ve /d 'C:\windows\system32\explorerframe.dll' /f > /dev/null 2>&1 || true
    spy_registered=
}
trap 'kill $pid $other 2> /dev/null || true; unregister_taskbar_spy; wineserver -k 2> /dev/null || true; stop_x_session; rm -rf "$work"' EXIT
show_last_inspection() { [ -f "$work/inspect" ] && sed 's/^/    /' "$work/inspect"; }
stop_at_first_failure=show_last_inspection

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot --init > /dev/null 2>&1
    timeout 60 wineserver --wait
fi

start_x_session
# Czech letters can be typed only with a layout that holds them, loaded before the program starts.
setxkbmap -layout us,cz

# inspect TITLE: what the window of that title shows, one control a line (in $work/inspect).
inspect() {
    wine "$inspector" "$1" 2> /dev/null | tr -d '\r' > "$work/inspect"
}
# wait_until TITLE PATTERN [TRIES]: until the window of that title shows a line
# matching PATTERN (by default for about 30 s).
wait_until() {
    for _ in $(seq "${3:-300}"); do
        inspect "$1" && grep -qE -- "$2" "$work/inspect" && return 0
        sleep 0.1
    done
    return 1
}
# wine_window NAME [TRIES]: the id of the visible window of that name, waiting
# up to 30 s by default (Wine is slower than a native program to map its windows).
wine_window() {
    local id
    for _ in $(seq "${2:-300}"); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# windows_path NAME: the file NAME in the work folder as Windows names it.
windows_path() {
    echo "Z:${work//\//\\}\\$1"
}
# run_to NAME [PREVIOUS]: clicks "Generuj", checks that the save dialog opens at
# the PREVIOUS file (or with an empty name, for "(none)"), types the file NAME in the work folder (as a Windows
# path: the first dialog opens in the user's folder), checks that the box holds
# it and confirms it.
run_to() {
    xdotool mousemove --window "$main" 268 66 click 1
    save_as "$@"
}
# save_as NAME [PREVIOUS]: run_to's part in the save dialog, once it is asked for.
save_as() {
    local path dialog typed=
    path=$(windows_path "$1")
    dialog=$(wine_window "Kam to mám naklopit") || fail "no save dialog after Generuj"
    if [ "${2:-}" = "(none)" ]; then
        wait_until "Kam to mám naklopit" "^control Edit 1148 enabled visible( -?[0-9]+){4} \$" \
            || fail "the first save dialog does not open with an empty name"
        pass
    elif [ -n "${2:-}" ]; then
        # Wine's dialog shows the previous path as its folder and its name.
        wait_until "Kam to mám naklopit" "^control Edit 1148 .* $2\$" \
            || fail "the save dialog does not open at the previous file $2"
        grep -q "^control ComboBox 1137 .* $(basename "$work")\$" "$work/inspect" \
            || fail "the save dialog does not open in the previous file's folder"
        pass
    fi
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
        sleep 0.5
        xdotool key --window "$dialog" ctrl+a
        xdotool type --delay 30 "$path"
        if wait_until "Kam to mám naklopit" "^control Edit 1148 .* ${path//\\/\\\\}\$" 20; then
            typed=yes
            break
        fi
    done
    [ -n "$typed" ] || fail "the save dialog's name box does not hold $path"
    xdotool key Return
}
# confirm_box TEXT: the box titled with the program's name shows TEXT; Return presses its OK.
confirm_box() {
    local box
    box=$(wine_window "kombinace") || fail "no box titled kombinace appeared"
    wait_until kombinace "$1" || fail "the box does not say '$1'"
    pass
    xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
    sleep 0.3
    xdotool key Return
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^kombinace$' > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the box titled kombinace did not close"
}

# start_program: starts kombinace.exe and activates its window (sets pid and main).
# start_program: starts the window (with the environment of slow_writes, if set) and waits for it.
slow_writes=()
start_program() {
    "${slow_writes[@]}" wine "$program" > "$work/stdout" 2> "$work/stderr" &
    pid=$!
    # After wineserver -k, Wine starts its server and desktop again first: on a
    # busy machine that alone can take half a minute.
    main=$(wine_window "Generátor kombinací" 1200) || fail "the window did not appear"
    xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
    sleep 0.5
}
# program_ends_with CODE WHAT: the program ends within 30 s with that exit code.
program_ends_with() {
    local code
    set +e
    timeout 30 tail --pid="$pid" -f /dev/null
    wait "$pid"
    code=$?
    set -e
    pid=
    [ "$code" -eq "$1" ] || fail "$2 ended the program with exit code $code: $(cat "$work/stderr")"
    pass
}
# click_length_box: clicks into the length box and waits until it has the
# keyboard focus: keys sent before that would go to another control. Wine
# sometimes lets a click pass unseen; a person then clicks again.
click_length_box() {
    for _ in 1 2 3 4 5; do
        xdotool mousemove --window "$main" 275 25 click 1
        wait_until "Generátor kombinací" "^focus 101\$" 20 && return 0
        xdotool mousemove --window "$main" 160 140
    done
    fail "the length box did not take the focus"
}
# type_length TEXT: types TEXT over the length box's text.
type_length() {
    click_length_box
    xdotool key ctrl+a
    xdotool type --delay 40 "$1"
}

cd "$work"
[ -f "$taskbar_spy" ] && register_taskbar_spy || fail "the taskbar spy $taskbar_spy cannot be registered"
start_program

# The first screen: the layout's client size, places and texts, and a dialog frame.
wait_until "Generátor kombinací" "^control Static .* Počet kombinací: 1024," || fail "no statistics at start-up"
grep -q "^window Generátor kombinací client 320x147 " "$work/inspect" || fail "the client area is not 320 x 147"
for expected in "Static [0-9]+ enabled visible 16 24 [0-9]+ [0-9]+ &Délka kombinací:$" \
    "Edit [0-9]+ enabled visible 256 14 [0-9]+ 26 10$" \
    "Static [0-9]+ enabled visible 16 63 [0-9]+ [0-9]+ Počet kombinací: 1024,\\\\nPřibližná velikost: 0.02 MB$" \
    "Button [0-9]+ enabled visible 231 54 75 25 &Generuj$" \
    "msctls_progress32 [0-9]+ enabled visible 8 96 304 20 Průběh generování$" \
    "Static [0-9]+ enabled visible 8 120 [0-9]+ [0-9]+ Flákám se$"; do
    grep -qE "^control $expected" "$work/inspect" || fail "no control '$expected' on the first screen"
    pass
done
# What a screen reader reads through oleacc: every control named, without the
# access keys' marks or a carriage return; the box and the bar with their values.
for expected in "101 name Délka kombinací: value 10" "102 name Délka kombinací: value -" \
    "103 name Počet kombinací: 1024,\\\\nPřibližná velikost: 0.02 MB value -" "104 name Generuj value -" "105 name Průběh generování value 0 %" "106 name Flákám se value -"; do
    grep -qx "accessible $expected" "$work/inspect" || fail "oleacc does not read 'accessible $expected'"
    pass
done
# Alt+D moves to the length box, from the button.
xdotool key Tab
wait_until "Generátor kombinací" "^focus 104\$" 50 || fail "Tab did not move to the button"
xdotool key alt+d
wait_until "Generátor kombinací" "^focus 101\$" 50 || fail "Alt+D did not move to the length box"
pass
read -r edit_left edit_width < <(awk '$2 == "Edit" { print $6, $8 }' "$work/inspect")
read -r arrows_left arrows_width < <(awk '$2 == "msctls_updown32" { print $6, $8 }' "$work/inspect")
# One spin edit: the arrows joined to the box's right edge (over its border), the pair spanning 256 to 306.
[ "$edit_left" -eq 256 ] && [ "$arrows_left" -le "$((edit_left + edit_width))" ] \
    && [ "$arrows_left" -ge "$((edit_left + edit_width - 4))" ] && [ "$((arrows_left + arrows_width))" -eq 306 ] \
    || fail "the length box with its arrows does not span 256 to 306 as one control: box at $edit_left+$edit_width, arrows at $arrows_left+$arrows_width"
# Centred on the screen (1024 x 768 here).
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$(( (2 * X + 320 - 1024) / 16 ))" -eq 0 ] && [ "$(( (2 * Y + 147 - 768) / 64 ))" -eq 0 ] \
    || fail "the window is not centred: its client area is at $X, $Y"
pass
style=$(awk '$1 == "window" { print $(NF - 3) }' "$work/inspect")
# No sizing border and no minimise or maximise box.
[ $((0x$style & 0x70000)) -eq 0 ] || fail "the frame has style $style"
pass

# The length box: out-of-range text reads as the nearest limit and is
# rewritten when the box is left; keys and arrows step within the limits;
# typing refuses letters.
length_shows() {
    wait_until "Generátor kombinací" "^control Edit [0-9]+ .* $1\$" || fail "the length box does not show '$1'"
    grep -q "Počet kombinací: $2," "$work/inspect" || fail "the statistics do not show $2 for the text '$1'"
    pass
}
type_length 40
length_shows 40 4294967296
xdotool key Tab
length_shows 32 4294967296
click_length_box
xdotool key Up
length_shows 32 4294967296
xdotool key Down Down
length_shows 30 1073741824
xdotool key ctrl+a
xdotool type --delay 40 "ab"
length_shows 30 1073741824
# A pasted length: blanks around it are dropped and the digits of other
# scripts read at once; anything else gives way to the text before it.
paste_length() {
    printf '%s' "$1" | timeout 5 xclip -selection clipboard > /dev/null 2>&1 || fail "xclip could not take '$1'"
    click_length_box
    xdotool key ctrl+a ctrl+v
}
paste_length "20 "
length_shows 20 1048576
paste_length " 24"
length_shows 24 16777216
paste_length "1e3"
length_shows 24 16777216
paste_length "３２"
length_shows 32 4294967296
paste_length "٢٠"
length_shows 20 1048576
# The focus coming back to the window selects the length: a key typed then replaces it.
click_length_box
xdotool key End
wine notepad > /dev/null 2>&1 &
notepad=$!
otherwindow=$(wine_window "Untitled - Notepad") || fail "no other window"
xdotool windowactivate --sync "$otherwindow" > /dev/null 2>&1 || true
sleep 0.5
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 0.5
xdotool type --delay 40 "9"
length_shows 9 512
kill "$notepad" 2> /dev/null || true
paste_length "30"
length_shows 30 1073741824
# The arrows beside the box.
xdotool mousemove --window "$main" 298 20 click 1
length_shows 31 2147483648
xdotool mousemove --window "$main" 298 34 click 1 click 1
length_shows 29 536870912
# Typed 5, then "Generuj": leaving the box settles it at 8 before the run reads it.
type_length 5
length_shows 5 256
xdotool mousemove --window "$main" 268 66 click 1
dialog=$(wine_window "Kam to mám naklopit") || fail "no save dialog after clicking Generuj"
length_shows 8 256
# Cancelling the dialog writes nothing and leaves the window as it was.
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
xdotool key Escape
wait_until "Generátor kombinací" "Button [0-9]+ enabled .* &Generuj$" || fail "the button is not enabled after a cancel"
grep -q "Flákám se$" "$work/inspect" || fail "a cancelled dialog changed the progress label"
! compgen -G "$work/*.txt" > /dev/null || fail "a cancelled dialog left files: $(ls "$work")"
pass

type_length 12
wait_until "Generátor kombinací" "Počet kombinací: 4096," || fail "typing 12 did not refresh the statistics"
pass

"$reference" 12 > "$work/ref12"
run_to "výstup-čeština" "(none)"
confirm_box "^control .*Dogenerováno!"
cmp -s "$work/ref12" "$work/výstup-čeština.txt" || fail "the file named in Czech is not the reference for 12: $(ls "$work")"
wait_until "Generátor kombinací" "Button [0-9]+ enabled .* &Generuj$" || fail "the button is not enabled after the run"
grep -q "Položka 4096 z 4096$" "$work/inspect" || fail "the progress label does not show the end"
pass
# The taskbar button followed the run from its first line to its last and shows nothing after it.
taskbar_states() { tr -d '\r' < "$work/stderr" | sed -n 's/^taskbar SetProgressState \([0-9]*\)$/\1/p' | tr '\n' ' '; }
[ "$(taskbar_states)" = "2 0 " ] || fail "the taskbar's states during and after the run: '$(taskbar_states)'"
grep -q "^taskbar SetProgressValue 0 4096" "$work/stderr" && grep -q "^taskbar SetProgressValue 4096 4096" "$work/stderr" ||
    fail "the taskbar's progress does not go from 0 to 4096 of 4096: $(grep taskbar "$work/stderr" | head)"
pass

# A read-only file: the error box, the file untouched, and the window usable after OK.
echo "do not touch" > "$work/zamčený.txt"
chmod a-w "$work/zamčený.txt"
run_to "zamčený.txt" "výstup-čeština.txt"
wait_until kombinace "Access denied\." || fail "no error box saying Access denied."
grep -q "zamčený.txt" "$work/inspect" || fail "the error box does not name the file"
# Red (TBPF_ERROR, 4) while the failure's box is open.
[ "$(taskbar_states)" = "2 0 4 " ] || fail "the taskbar's states with the error box open: '$(taskbar_states)'"
pass
confirm_box "Access denied\."
[ "$(cat "$work/zamčený.txt")" = "do not touch" ] || fail "the read-only file was changed"
wait_until "Generátor kombinací" "Button [0-9]+ enabled .* &Generuj$" || fail "the button is not enabled after the error"
[ "$(taskbar_states)" = "2 0 4 0 " ] || fail "the taskbar's states after the error box: '$(taskbar_states)'"
pass
run_to "druhý" "zamčený.txt"
confirm_box "^control .*Dogenerováno!"
cmp -s "$work/ref12" "$work/druhý.txt" || fail "the run after the error is not the reference for 12"
pass
# A device's name is no file's: the window says so and the dialog comes again.
run_to "nul.txt" "druhý.txt"
confirm_box "patří zařízení, ne souboru"
dialog=$(wine_window "Kam to mám naklopit") || fail "the save dialog did not come again after a device's name"
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
xdotool key Escape
wait_until "Generátor kombinací" "Button [0-9]+ enabled .* &Generuj$" || fail "the button is not enabled after the device's name"
grep -q "Položka 4096 z 4096$" "$work/inspect" || fail "a device's name changed the progress label"
pass

# Closing the window ends the program with exit code 0.
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
program_ends_with 0 "closing the window"
unregister_taskbar_spy

# What a person sees: a window brought to a length by typing is painted
# exactly as one brought there with the arrows, at start-up, after typing 32,
# and after a run; no part of an earlier label text stays. The length box
# itself (its caret and selection) is left out of the comparison.
# client_shot NAME: the client area as the screen shows it, in $work/NAME.png.
client_shot() {
    # The pointer away from the window, so that no control is shown hovered.
    xdotool mousemove 0 0
    sleep 0.5
    import -window "$main" "$work/$1.png"
    convert "$work/$1.png" -fill black -draw "rectangle 250,8 312,46" "$work/$1.png"
}
same_pixels() { # same_pixels WHAT A B
    local differ
    differ=$(compare -metric AE "$work/$2.png" "$work/$3.png" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "$1: the window typed to differs from the one stepped to in $differ pixels ($2.png, $3.png)"
    pass
}
start_program
wait_until "Generátor kombinací" "Počet kombinací: 1024," || fail "no statistics at start-up"
client_shot typed-start
type_length 32
wait_until "Generátor kombinací" "Počet kombinací: 4294967296," || fail "typing 32 did not refresh the statistics"
client_shot typed-32
type_length 12
wait_until "Generátor kombinací" "Počet kombinací: 4096," || fail "typing 12 did not refresh the statistics"
run_to "obraz-psaný"
confirm_box "^control .*Dogenerováno!"
wait_until "Generátor kombinací" "Button [0-9]+ enabled .* &Generuj$" || fail "the button is not enabled after the run"
client_shot typed-run
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
program_ends_with 0 "closing the window"

start_program
wait_until "Generátor kombinací" "Počet kombinací: 1024," || fail "no statistics at start-up"
client_shot stepped-start
same_pixels "at start-up" typed-start stepped-start
click_length_box
xdotool key --delay 60 $(printf 'Up %.0s' $(seq 22))
wait_until "Generátor kombinací" "Počet kombinací: 4294967296," || fail "22 steps up did not reach 32"
client_shot stepped-32
same_pixels "at 32" typed-32 stepped-32
xdotool key --delay 60 $(printf 'Down %.0s' $(seq 20))
wait_until "Generátor kombinací" "Počet kombinací: 4096," || fail "20 steps down did not reach 12"
run_to "obraz-krokovaný"
confirm_box "^control .*Dogenerováno!"
wait_until "Generátor kombinací" "Button [0-9]+ enabled .* &Generuj$" || fail "the button is not enabled after the run"
client_shot stepped-run
same_pixels "after a run" typed-run stepped-run
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
program_ends_with 0 "closing the window"
if [ -n "${KOMBINACE_SHOTS:-}" ]; then cp "$work"/typed-*.png "$work"/stepped-*.png "$KOMBINACE_SHOTS"/; fi

# Cancel in the error report ends the program with a non-zero code.
start_program
run_to "zamčený.txt"
wait_until kombinace "Access denied\." || fail "no error box for the read-only file"
box=$(wine_window "kombinace") || fail "no error box"
xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
sleep 0.3
xdotool key Escape
program_ends_with 1 "Cancel in the error report"

# Closing the window during a long run asks; "Zastavit" (Alt+Z) stops it on a
# whole line, says how to complete the file, and the program ends with 0. Each
# write of the run waits 4 ms, so that it lasts well beyond two questions.
[ -f "$fault_injection" ] || fail "the fault-injection module $fault_injection is missing"
slow_writes=(env LD_PRELOAD="$fault_injection" KOMBINACE_FAULTS="write=4")
start_program
slow_writes=()
type_length 27
wait_until "Generátor kombinací" "Počet kombinací: 134217728," || fail "typing 27 did not refresh the statistics"
run_to "dlouhý"
wait_until "Generátor kombinací" "Button [0-9]+ disabled .* &Generuj$" || fail "the long run did not start"
# A length changed during the run refreshes the statistics, never the lines being written.
click_length_box
xdotool key Up
wait_until "Generátor kombinací" "Počet kombinací: 268435456," || fail "a length change during the run did not refresh the statistics"
grep -q "Button [0-9]* disabled .* &Generuj$" "$work/inspect" || fail "the run ended before the window was closed"
pass
# close_during_run WHICH: closes the window, checks that it asks, and brings up the question box.
close_during_run() {
    xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
    xdotool key alt+F4
    wait_until kombinace "Generování ještě neskončilo. Zastavit ho?" || fail "the $1 close during the run asked nothing"
    pass
    box=$(wine_window "kombinace") || fail "no question box at the $1 close"
    xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
    sleep 0.3
}
# The first close goes on ("Pokračovat" is the default); the second asks again and stops.
close_during_run first
xdotool key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^kombinace$' > /dev/null 2>&1 || break
    sleep 0.1
done
wait_until "Generátor kombinací" "Button [0-9]+ disabled .* &Generuj$" || fail "the run did not go on after Pokračovat"
pass
close_during_run second
xdotool key alt+z
wait_until kombinace "Generování zastaveno. Soubor .*dlouhý\.txt.? není úplný" || fail "no box saying the run stopped"
# The build tree's kombinace-cli.exe is not on PATH: the command names it by its path.
grep -qE "Dokončíte ho příkazem: \"?Z:.*\\\\cli\\\\kombinace-cli\.exe\"? --resume 27 " "$work/inspect" || fail "the box does not say how to complete the file"
pass
# "Kopírovat příkaz" (Alt+K) puts the command the box names on the clipboard and leaves the box open.
shown_command=$(sed -n 's/.*Dokončíte ho příkazem: \(.*kombinace-cli.exe"\? --resume 27 .*\)$/\1/p' "$work/inspect" | head -n 1)
box=$(wine_window "kombinace") || fail "no box after Zastavit"
command_copied=
for _ in 1 2 3; do
    xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
    sleep 0.3
    xdotool key alt+k
    for _ in $(seq 20); do
        command_copied=$(timeout 5 xclip -selection clipboard -o 2> /dev/null | tr -d '\r' || true)
        [ "$command_copied" = "$shown_command" ] && break 2
        sleep 0.1
    done
done
[ -n "$shown_command" ] && [ "$command_copied" = "$shown_command" ] ||
    fail "Kopírovat příkaz put '$command_copied' on the clipboard, the box says '$shown_command'"
wait_until kombinace "Generování zastaveno" 5 || fail "the box closed when the command was copied"
pass
confirm_box "Generování zastaveno"
program_ends_with 0 "a stopped run"
size=$(stat -c %s "$work/dlouhý.txt")
[ "$size" -gt 0 ] && [ "$size" -lt 5100000000 ] || fail "the stopped file has $size bytes"
[ "$(tail -c 2 "$work/dlouhý.txt" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the stopped file does not end on a whole line"
wine "$cli" --resume 27 "$work/dlouhý.txt" > /dev/null 2>&1 || fail "kombinace-cli --resume did not complete the stopped file"
"$reference" 27 | cmp -s - "$work/dlouhý.txt" || fail "the completed file is not the reference for 27"
pass

# A program that opens the old file during the run, as the C runtime's fopen does (others may
# read and write it, not remove it), keeps the complete new file from its place: the window
# asks as Windows asks of a file in use, "Zkusit znovu" the default. Once the other program has
# let go, trying again puts the new file in place.
"$reference" 12 > "$work/otevřený.txt"
slow_writes=(env LD_PRELOAD="$fault_injection" KOMBINACE_FAULTS="write=10")
start_program
slow_writes=()
type_length 22
wait_until "Generátor kombinací" "Počet kombinací: 4194304," || fail "typing 22 did not refresh the statistics"
run_to "otevřený"
for _ in $(seq 600); do [ -s "$(find "$work" -maxdepth 1 -name '.otevřený.txt.*.kombinace' | head -n 1)" ] && break; sleep 0.05; done
rm -f "$work/viewer-input" "$work/viewer"
mkfifo "$work/viewer-input"
wine "$holdfile" "$work/otevřený.txt" < "$work/viewer-input" > "$work/viewer" 2>&1 &
viewer=$!
exec 8> "$work/viewer-input"
for _ in $(seq 600); do grep -q held "$work/viewer" && break; sleep 0.1; done
grep -q held "$work/viewer" || fail "the other program did not open the file"
wait_until kombinace "je otevřen v jiném programu, a proto ho nejde nahradit" 600 || fail "no question when another program holds the file"
grep -q "Zkusit &znovu" "$work/inspect" || fail "the question has no Zkusit znovu"
pass
cmp -s <("$reference" 12) "$work/otevřený.txt" || fail "the held file changed before the question was answered"
box=$(wine_window "kombinace") || fail "no question box"
if [ -n "${KOMBINACE_SHOTS:-}" ]; then
    import -window "$box" "$KOMBINACE_SHOTS/windows-open-in-another-program.png"
fi
exec 8>&-
wait "$viewer"
# Wine lets go of the other program's handle a moment after it ends: until then,
# "Zkusit znovu" finds the file still held and asks again.
for _ in $(seq 20); do
    wait_until kombinace "Dogenerováno!" 10 && break
    inspect kombinace
    grep -q "je otevřen v jiném programu" "$work/inspect" || continue
    box=$(wine_window "kombinace" 10) || continue
    xdotool windowactivate --sync "$box" > /dev/null 2>&1 || true
    sleep 0.3
    xdotool key Return
done
confirm_box "Dogenerováno!"
"$reference" 22 | cmp -s - "$work/otevřený.txt" || fail "trying again did not put the new file in place"
[ -z "$(find "$work" -maxdepth 1 -name '.otevřený.txt.*')" ] || fail "trying again left a replacement"
pass
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
program_ends_with 0 "the run that tried again"
rm -f "$work/otevřený.txt" "$work/viewer-input" "$work/viewer"

# The last seconds on a slow disk: every sync of a file of 4 MB or more waits
# 5 s (the window's process syncs its files itself under Wine): the label says
# what the run waits for, the bar is full and the window stays live, as the
# sync waits on a thread of its own. A run that ends while another window is
# active flashes the window (FlashWindowEx), which Wine passes on to the
# window manager as a request for the urgency hint.
# Wine knows only its own windows as the foreground one: the other window is Wine's Notepad.
wine notepad > /dev/null 2>&1 &
other=$!
otherwindow=$(wine_window "Untitled - Notepad") || fail "no other window"
slow_writes=(env LD_PRELOAD="$fault_injection" KOMBINACE_FAULTS="fdatasync@4000000=5000")
start_program
slow_writes=()
type_length 18
wait_until "Generátor kombinací" "Počet kombinací: 262144," || fail "typing 18 did not refresh the statistics"
xdotool key alt+g
dialog=$(wine_window "Kam to mám naklopit") || fail "Alt+G did not open the save dialog"
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
sleep 0.5
xdotool key --window "$dialog" ctrl+a
xdotool type --delay 30 "$(windows_path pomalý.txt)"
xdotool key Return
wait_until "Generátor kombinací" "^control Static 106 .* Čekám, až disk uloží zapsaná data…$" 100 || fail "no text for the final sync"
grep -qx "accessible 105 name Průběh generování value 100 %" "$work/inspect" || fail "the bar is not full during the final sync"
pass
if [ -n "${KOMBINACE_SHOTS:-}" ]; then
    xdotool mousemove 0 0
    import -window "$main" "$KOMBINACE_SHOTS/syncing.png"
fi
xdotool windowactivate --sync "$otherwindow" > /dev/null 2>&1 || true
# Wine asks the window manager for the hint (_NET_WM_STATE, DEMANDS_ATTENTION) with
# a message to the root window that openbox does not listen for: the message is what is checked.
xev -root -event substructure > "$work/root.log" 2>&1 &
watcher=$!
box=$(wine_window "kombinace") || fail "no box at the end of the slow run"
wait_until kombinace "Dogenerováno!" || fail "the slow run did not end with Dogenerováno!"
sleep 0.5
kill "$watcher" 2> /dev/null || true
grep -A1 "^ClientMessage event, .* window $(printf '0x%x' "$main")," "$work/root.log" | grep -q "(_NET_WM_STATE)" ||
    xprop -id "$main" WM_HINTS _NET_WM_STATE | grep -q "urgent\|DEMANDS_ATTENTION" ||
    fail "the window left during its run does not ask for attention: $(grep -A1 ClientMessage "$work/root.log")"
pass
"$reference" 18 | cmp -s - "$work/pomalý.txt" || fail "the slow run's file is not the reference for 18"
pass
confirm_box "Dogenerováno!"
kill "$other" 2> /dev/null || true
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool key alt+F4
program_ends_with 0 "closing the window after the slow run"

# A crash says so in a box, as a window has nobody reading its standard error,
# and leaves its line on standard error; OK ends the program with the
# exception's code (0xC0000005, of which an exit status keeps 5).
start_program
wine "$crash_thread" "Generátor kombinací" > /dev/null 2>&1 || fail "the crash could not be started"
confirm_box "neošetřená výjimka 0xC0000005"
program_ends_with 5 "the crash"
tr -d '\r' < "$work/stderr" | grep -q "^kombinace: neošetřená výjimka 0xC0000005 na adrese" ||
    fail "the crash left no line on standard error: $(cat "$work/stderr")"
pass

# start_a_slow_run NAME: a new window whose writes wait 20 ms each, an n = 24 run
# into NAME.txt started in it, and 20 MB of it written.
start_a_slow_run() {
    slow_writes=(env LD_PRELOAD="$fault_injection" KOMBINACE_FAULTS="write=20")
    start_program
    slow_writes=()
    type_length 24
    wait_until "Generátor kombinací" "Počet kombinací: 16777216," || fail "typing 24 did not refresh the statistics"
    run_to "$1"
    wait_until "Generátor kombinací" "Button [0-9]+ disabled .* &Generuj$" || fail "the run into $1.txt did not start"
    for _ in $(seq 300); do
        [ "$(stat -c %s "$work/$1.txt" 2> /dev/null || echo 0)" -gt 20000000 ] && break
        sleep 0.1
    done
}
# end_the_session: the session ends as Windows ends it when the user signs out (Wine: wineboot).
end_the_session() {
    timeout 120 wine wineboot --end-session > /dev/null 2>&1 || true
}

# The end of the session during a run (wineboot --end-session; on Windows,
# signing out or shutting down): the run stops on a whole line, standard error
# says how to complete the file, the program ends as after a signal to end
# (143), and the command completes the file.
start_a_slow_run "relace"
end_the_session
program_ends_with 143 "the end of the session"
tr -d '\r' < "$work/stderr" | grep -q "^kombinace: Přerušeno. Soubor .*relace\.txt.* není úplný" ||
    fail "standard error does not say that the run stopped: $(cat "$work/stderr")"
tr -d '\r' < "$work/stderr" | grep -q "Dokončíte ho příkazem: .*kombinace-cli.exe\"\? --resume 24 " ||
    fail "standard error does not say how to complete the file: $(cat "$work/stderr")"
size=$(stat -c %s "$work/relace.txt")
[ "$size" -gt 20000000 ] && [ "$size" -lt 609645882 ] || fail "the file after the end of the session has $size bytes"
[ "$(tail -c 2 "$work/relace.txt" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the file after the end of the session does not end on a whole line"
pass
# The printed command, run in cmd.exe from another folder.
printed=$(tr -d '\r' < "$work/stderr" | sed -n 's/^kombinace: Dokončíte ho příkazem: //p')
(cd / && wine cmd /c "$printed" > /dev/null 2>&1) || fail "'$printed' did not complete the file the end of the session left"
"$reference" 24 | cmp -s - "$work/relace.txt" || fail "the completed file is not the reference for 24"
rm -f "$work/relace.txt"
pass

# The end of the session while a box waits, whose own loop answers it: with the
# stop question open during a run, the run's file is ended on a whole line
# first; with the end box or the save dialog open there is nothing to end. The
# program ends at once, as after a signal to end (143), before the system ends it.
start_a_slow_run "otázka"
close_during_run "session's"
end_the_session
program_ends_with 143 "the end of the session with the stop question open"
tr -d '\r' < "$work/stderr" | grep -q "^kombinace: Přerušeno. Soubor .*otázka\.txt.* není úplný" ||
    fail "standard error does not say that the run stopped under the question: $(cat "$work/stderr")"
[ "$(tail -c 2 "$work/otázka.txt" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "the file left under the question does not end on a whole line"
pass
printed=$(tr -d '\r' < "$work/stderr" | sed -n 's/^kombinace: Dokončíte ho příkazem: //p')
(cd / && wine cmd /c "$printed" > /dev/null 2>&1) || fail "'$printed' did not complete the file left under the question"
"$reference" 24 | cmp -s - "$work/otázka.txt" || fail "the file completed after the question is not the reference for 24"
rm -f "$work/otázka.txt"
pass

start_program
run_to "konec"
wait_until kombinace "Dogenerováno!" || fail "no end box before the end of the session"
end_the_session
program_ends_with 143 "the end of the session with the end box open"

start_program
xdotool mousemove --window "$main" 268 66 click 1
wine_window "Kam to mám naklopit" > /dev/null || fail "no save dialog before the end of the session"
end_the_session
program_ends_with 143 "the end of the session with the save dialog open"

# Stress: a few hundred random keys, clicks, typed and pasted texts, during a
# run and in the idle window, bounded in time: the window neither ends nor
# crashes, and no unhandled exception leaves its line. The runs that random
# keys may start go to a small file system of their own (root only), where a
# long one is refused for lack of space.
stress_folder="$work/zátěž"
mkdir "$stress_folder"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=3g tmpfs "$stress_folder" 2> /dev/null; then
    trap 'kill $pid 2> /dev/null || true; wineserver -k 2> /dev/null || true; umount "$stress_folder" 2> /dev/null || true; stop_x_session; rm -rf "$work"' EXIT
    RANDOM=20261217 # the same actions each time, so that a failure can be repeated
    keys=(0 1 2 3 4 5 6 7 8 9 a z plus minus Up Down Tab shift+Tab Return space Escape BackSpace Delete Home End
        ctrl+a ctrl+c ctrl+x ctrl+v ctrl+z shift+Home shift+End Left Right)
    texts=("32" "8" "abc" "-5" "+12" "99999999999999999999" "ěščřžýáíé" "2 4" "%PATH%" "0x1F" "")
    # running: the program is still there, or it ended through Cancel in an
    # error report (exit 1, no trace of an exception), as random keys may make
    # it do, and is started again. Any other end fails.
    running() {
        local code
        kill -0 "$pid" 2> /dev/null && return 0
        set +e
        wait "$pid"
        code=$?
        set -e
        [ "$code" -eq 1 ] || fail "the window ended under random input with exit code $code: $(cat "$work/stderr")"
        ! grep -q "neošetřená výjimka" "$work/stderr" || fail "an unhandled exception: $(cat "$work/stderr")"
        cancelled=$((cancelled + 1))
        start_program
    }
    # stress COUNT: COUNT random actions on whatever has the focus.
    stress() {
        local action
        for _ in $(seq "$1"); do
            [ "$SECONDS" -lt "$stress_deadline" ] || return 0
            running
            actions=$((actions + 1))
            action=$((RANDOM % 10))
            # An action that xdotool cannot carry out (a window gone meanwhile) is no failure.
            case $action in
                0 | 1 | 2) timeout 5 xdotool mousemove --window "$main" $((RANDOM % 320)) $((RANDOM % 147)) click 1 || true ;;
                3) timeout 10 xdotool type --delay 10 -- "${texts[RANDOM % ${#texts[@]}]}" || true ;;
                4) printf '%s' "${texts[RANDOM % ${#texts[@]}]}$((RANDOM))" | timeout 5 xclip -selection clipboard > /dev/null 2>&1 || true
                   timeout 5 xdotool key ctrl+v || true ;;
                *) timeout 5 xdotool key "${keys[RANDOM % ${#keys[@]}]}" || true ;;
            esac
        done
    }
    stress_deadline=$((SECONDS + 300))
    actions=0
    cancelled=0
    start_program
    type_length 26
    wait_until "Generátor kombinací" "Počet kombinací: 67108864," || fail "typing 26 did not refresh the statistics"
    run_to "zátěž\\běh"
    wait_until "Generátor kombinací" "Button [0-9]+ disabled .* &Generuj$" || fail "the run before the stress did not start"
    stress 400
    running
    xdotool search --name '^Generátor kombinací$' > /dev/null 2>&1 || fail "the window is gone after random input"
    pass
    ! grep -q "neošetřená výjimka" "$work/stderr" || fail "an unhandled exception: $(grep "neošetřená výjimka" "$work/stderr")"
    pass
    echo "stress: $actions random actions in $((SECONDS + 300 - stress_deadline)) s; the program ended through Cancel in an error report $cancelled times and was started again"
    wineserver -k 2> /dev/null || true
    timeout 60 wineserver -w 2> /dev/null || true
    pid=
    umount "$stress_folder"
else
    echo "window_end_to_end.sh: the stress check needs root for a small file system of its own; skipped." >&2
fi


# A larger text size (LogPixels 144 and 192: 150 % and 200 %): the window
# declares per-monitor DPI awareness and scales the layout itself, in the
# message font at that DPI, so that nothing overlaps or is cut: the client
# area, the box, the button and the bar at their scaled places, the
# statistics above the bar and beside the button, and a run shown as at 96 DPI.
set_dpi() {
    wineserver -k 2> /dev/null || true
    timeout 60 wineserver -w 2> /dev/null || true
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1 ||
        fail "LogPixels $1 could not be set"
    wineserver -k 2> /dev/null || true
    timeout 60 wineserver -w 2> /dev/null || true
}
trap 'kill $pid 2> /dev/null || true; set_dpi 96 2> /dev/null || true; wineserver -k 2> /dev/null || true; stop_x_session; rm -rf "$work"' EXIT
# control_bottom_and_right ID: the bottom and the right edge of a control in the last inspection.
control_bottom_and_right() {
    awk -v id="$1" '$1 == "control" && $3 == id { print $7 + $9, $6 + $8; exit }' "$work/inspect"
}
for dpi_case in "144 480x221 384 21 39 347 81 113 38 12 144 456 30" "192 640x294 512 28 52 462 108 150 50 16 192 608 40"; do
    read -r dpi client box_left box_top box_height button_left button_top button_width button_height \
        bar_left bar_top bar_width bar_height <<< "$dpi_case"
    set_dpi "$dpi"
    slow_writes=(env LD_PRELOAD="$fault_injection" KOMBINACE_FAULTS="write=20")
    start_program
    slow_writes=()
    wait_until "Generátor kombinací" "^control Static .* Počet kombinací: 1024," || fail "no statistics at $dpi DPI"
    grep -q "^window Generátor kombinací client $client " "$work/inspect" ||
        fail "the client area at $dpi DPI is not $client: $(grep '^window' "$work/inspect")"
    for expected in "Edit 101 enabled visible $box_left $box_top [0-9]+ $box_height 10$" \
        "Button 104 enabled visible $button_left $button_top $button_width $button_height &Generuj$" \
        "msctls_progress32 105 enabled visible $bar_left $bar_top $bar_width $bar_height Průběh generování$"; do
        grep -qE "^control $expected" "$work/inspect" || fail "at $dpi DPI no control '$expected'"
    done
    read -r stats_bottom stats_right <<< "$(control_bottom_and_right 103)"
    [ "$stats_bottom" -le "$bar_top" ] && [ "$stats_right" -le "$button_left" ] ||
        fail "at $dpi DPI the statistics (bottom $stats_bottom, right $stats_right) run under the bar or the button"
    pass
    if [ -n "${KOMBINACE_SHOTS:-}" ]; then
        xdotool mousemove 0 0
        import -window "$main" "$KOMBINACE_SHOTS/windows-$dpi-dpi.png"
    fi
    # Alt+D, the length and Alt+G: the layout's clicks are for 96 DPI.
    xdotool key alt+d
    wait_until "Generátor kombinací" "^focus 101\$" 50 || fail "Alt+D did not move to the length box at $dpi DPI"
    xdotool key ctrl+a
    xdotool type --delay 40 24
    wait_until "Generátor kombinací" "Počet kombinací: 16777216," || fail "typing 24 at $dpi DPI did not refresh the statistics"
    xdotool key alt+g
    save_as "dpi-$dpi"
    wait_until "Generátor kombinací" "^control Static 106 .* Položka [1-9][0-9]* z 16777216$" ||
        fail "the run at $dpi DPI shows no progress"
    read -r label_bottom _ <<< "$(control_bottom_and_right 106)"
    [ "$label_bottom" -le "${client#*x}" ] || fail "at $dpi DPI the progress label (bottom $label_bottom) is cut"
    pass
    if [ -n "${KOMBINACE_SHOTS:-}" ]; then
        xdotool mousemove 0 0
        import -window "$main" "$KOMBINACE_SHOTS/windows-$dpi-dpi-running.png"
    fi
    kill "$pid" 2> /dev/null || true
    wineserver -k 2> /dev/null || true
    timeout 60 wineserver -w 2> /dev/null || true
    pid=
    rm -f "$work/dpi-$dpi.txt"
done
set_dpi 96

summary
