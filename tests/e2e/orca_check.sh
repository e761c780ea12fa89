#!/usr/bin/env bash
# The window with a real screen reader: Orca, on a session bus of this
# script's own (ownsession.sh), driven by the keyboard, its
# speech read as it happens (orca_speech.py). Orca reads the window, the
# length box with the statistics that describe it, the progress during a run,
# a key pressed during the run, and the box at its end. How long the key took
# to be spoken is printed.
# Usage: orca_check.sh KOMBINACE FAULT_INJECTION
set -euo pipefail
program=$1
KOMBINACE_FAULT_INJECTION=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ownsession.sh"
on_a_bus_of_its_own "$@"
source "$here/xsession.sh"
source "$here/../common/checks.sh"

work=$(mktemp -d)
pid=
bus=
orca=
# Orca starts speech-dispatcher, which outlives it when its speech is held.
trap 'kill $pid $orca $bus 2> /dev/null || true; pkill -KILL -f -- "--socket-path $work/" || true; stop_x_session; remove_folder "$work"' EXIT
# Orca's settings of its own, every time the same.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work
# Its speech goes to ALSA's null device: a machine without a sound card or a
# sound server has nothing else, and speech that cannot be played holds Orca
# after its first words.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$HOME/.asoundrc"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
echo 'AudioOutputMethod "alsa"' > "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
cd "$work"
start_x_session
/usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
bus=$!
sleep 0.5
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/bin/python3 "$here/orca_speech.py" > speech.log 2> orca.err &
orca=$!
# spoken PATTERN [SECONDS]: Orca has spoken a line matching PATTERN (an extended regular expression).
spoken() {
    for _ in $(seq $((${2:-30} * 10))); do
        grep -qE -- "$1" speech.log && return 0
        sleep 0.1
    done
    return 1
}
spoken "Screen reader on" 60 || fail "Orca did not start: $(tail -n 5 orca.err)"

# Each write of the run waits 20 ms: an n = 27 run lasts at least 100 s, longer than Orca may take to
# speak its progress on a loaded machine (it once took more than 60 s, while the run of 6 ms a write had
# ended), so that a key during it still comes during it; the final wait for the disk lasts 3 s.
faulted_env "write=20,fdatasync=3000"
LANG=C.UTF-8 "${faulted[@]}" "$program" &
pid=$!
main=$(wait_for_window "Generátor kombinací") || fail "the window did not open"
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
spoken "Generátor kombinací dialog" || fail "Orca did not read the window: $(cat speech.log)"
spoken "Délka kombinací: 10 spin button" || fail "Orca did not read the length box: $(cat speech.log)"
spoken "Počet kombinací: 1024, Přibližná velikost: 0.02 MB" || fail "Orca did not read the statistics with the box: $(cat speech.log)"
pass
# The statistics follow a change of length, also a typed length the box corrects (5 is read as 8).
xdotool key Up
spoken "Počet kombinací: 2048, Přibližná velikost: 0.04 MB" || fail "Orca did not speak the statistics after Up: $(tail -n 5 speech.log)"
pass
xdotool key alt+d
sleep 0.5
xdotool type 5
spoken "Počet kombinací: 256, Přibližná velikost: 0.00 MB" || fail "Orca did not speak the statistics of a typed 5: $(tail -n 5 speech.log)"
pass
xdotool key alt+d
sleep 0.5

xdotool type --delay 100 27
sleep 0.5
xdotool key alt+g
dialog=$(wait_for_window "Kam to mám naklopit") || fail "Alt+G did not open the save dialog"
sleep 0.5
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
printf '%s' "$work/out27.txt" | xclip -selection clipboard
xdotool key ctrl+a ctrl+v
sleep 0.5
xdotool key Return
spoken "[0-9]+ percent" 90 || fail "Orca spoke no progress during the run: $(tail -n 20 speech.log)"
pass
# A key during the run: Up on the length box, whose new length Orca speaks.
xdotool key alt+d
sleep 2
before=$(wc -l < speech.log)
pressed=$(date +%s.%N)
xdotool key Up
# 5,391,815,738 bytes make the whole file.
[ "$(stat -c %s out27.txt)" -lt 5391815738 ] || fail "the run ended before the key was pressed"
spoken_at=
for _ in $(seq 100); do
    line=$(tail -n +"$((before + 1))" speech.log | grep -E "^[0-9:.]+ 28$" | head -n 1 || true)
    if [ -n "$line" ]; then
        spoken_at=${line%% *}
        break
    fi
    sleep 0.3
done
[ -n "$spoken_at" ] || fail "Orca did not speak the length typed during the run: $(tail -n 20 speech.log)"
took=$(python3 -c "import datetime,sys; p=datetime.datetime.fromtimestamp(float(sys.argv[1])); s=datetime.datetime.combine(p.date(), datetime.time.fromisoformat(sys.argv[2])); print('%.2f' % (s - p).total_seconds())" "$pressed" "$spoken_at")
echo "Orca spoke a key pressed during the run after $took s"
pass
spoken "Čekám, až disk uloží zapsaná data…" 240 || fail "Orca did not say that the run waits for the disk: $(tail -n 20 speech.log)"
pass
spoken "Dogenerováno!" 60 || fail "Orca did not read the box at the end of the run: $(tail -n 20 speech.log)"
pass
# The box is open and the program waits for it; nothing of the run is left to keep.
kill -KILL "$pid" 2> /dev/null || true
wait "$pid" 2> /dev/null || true
pid=
summary
