#!/usr/bin/env bash
# Takes docs/screenshot.png, the window under Xvfb as it first opens,
# docs/screenshot-reserving.png, the window while it sets aside the space of an
# n = 28 run on tmpfs, docs/screenshot-15pt.png, the same as it opens with a
# desktop font of 15 pt (qt6ct), docs/screenshot-syncing.png, the window
# waiting for a slow disk's final sync, and
# docs/screenshot-windows.png, -windows-32.png, -windows-running.png and
# -windows-syncing.png, the Win32 window kombinace.exe under Wine as it opens,
# after 32 is typed, during a run and waiting for the final sync.
# Usage: scripts/screenshot.sh [KOMBINACE [KOMBINACE_EXE]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build screenshot
program=${1:-}
if [ -z "$program" ]; then
    # The tree that run.sh builds, with the same settings.
    cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF > /dev/null
    cmake --build build/app --target kombinace
    program=build/app/qt/kombinace
fi
windows_program=${2:-}
if [ -z "$windows_program" ]; then
    scripts/install-deps.sh windows
    cmake -S . -B build/windows-app -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF > /dev/null
    cmake --build build/windows-app --target kombinace
    windows_program=build/windows-app/win32/kombinace.exe
fi
source tests/e2e/xsession.sh
work=$(mktemp -d)
# A slow disk: every sync of a file of 4 MB or more waits 5 s (the tests' fault injection).
g++ -std=c++20 -O2 -shared -fPIC tests/cli/faultinjection.cpp -o "$work/faultinjection.so" -ldl
slow_disk=(env LD_PRELOAD="$work/faultinjection.so" KOMBINACE_FAULTS="fdatasync@4000000=5000")
pid=
trap 'kill $pid 2> /dev/null || true; wineserver -k 2> /dev/null || true; stop_x_session; rm -rf "$work"' EXIT
start_x_session

# shoot FILE: the window with its frame and a margin, then the program is ended.
shoot() {
    start_kombinace "$program" "$work"
    pid=$KOMBINACE_PID
    main=$KOMBINACE_WINDOW
    xdotool mousemove 0 0
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$main")"
    # +repage: the picture is the crop alone, without the screen as its page.
    import -window root -crop "$((WIDTH + 24))x$((HEIGHT + 64))+$((X - 12))+$((Y - 46))" +repage "$1"
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    pid=
    echo "$1"
}
shoot docs/screenshot.png

# The window 0.35 s into an n = 28 run onto tmpfs, while the space is reserved.
start_kombinace "$program" "$work"
pid=$KOMBINACE_PID
main=$KOMBINACE_WINDOW
xdotool type --delay 40 28
xdotool mousemove --window "$main" 268 66 click 1
dialog=$(wait_for_window "Kam to mám naklopit")
sleep 0.3
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
big=$(mktemp -u -p /dev/shm kombinace-shot-XXXXXX.txt)
xdotool type --delay 20 "$big"
xdotool key Return
sleep 0.35
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root -crop "$((WIDTH + 24))x$((HEIGHT + 64))+$((X - 12))+$((Y - 46))" +repage docs/screenshot-reserving.png
kill -9 "$pid"
wait "$pid" 2> /dev/null || true
pid=
rm -f "$big"
echo docs/screenshot-reserving.png

# The window while the disk takes the last data of an n = 18 run.
"${slow_disk[@]}" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work" "$program" &
pid=$!
main=$(wait_for_window "Generátor kombinací")
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 0.5
xdotool type --delay 40 18
xdotool key alt+g
dialog=$(wait_for_window "Kam to mám naklopit")
sleep 0.3
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
xdotool type --delay 20 "$work/pomalý.txt"
xdotool key Return
sleep 2
xdotool mousemove 0 0
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root -crop "$((WIDTH + 24))x$((HEIGHT + 64))+$((X - 12))+$((Y - 46))" +repage docs/screenshot-syncing.png
kill -9 "$pid"
wait "$pid" 2> /dev/null || true
pid=
echo docs/screenshot-syncing.png

mkdir -p "$work/config/qt6ct"
printf '[Appearance]\nstyle=Fusion\n[Fonts]\ngeneral="DejaVu Sans,15,-1,5,50,0,0,0,0,0"\n' > "$work/config/qt6ct/qt6ct.conf"
QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/config" shoot docs/screenshot-15pt.png

export WINEPREFIX="$PWD/build/windows-app/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -k 2> /dev/null || true
[ -f "$WINEPREFIX/system.reg" ] || { wineboot --init > /dev/null 2>&1; wineserver --wait; }
# The Win32 window under Wine: as it opens, after 32 is typed into the length
# box, and a second into an n = 26 run.
shoot_window() { # shoot_window FILE
    eval "$(xdotool getwindowgeometry --shell "$main")"
    import -window root -crop "$((WIDTH + 24))x$((HEIGHT + 64))+$((X - 12))+$((Y - 46))" +repage "$1"
    echo "$1"
}
wine "$windows_program" &
pid=$!
main=$(wait_for_window "Generátor kombinací")
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
xdotool mousemove 0 0
sleep 1
shoot_window docs/screenshot-windows.png
xdotool mousemove --window "$main" 275 25 click 1
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 60 32
xdotool mousemove 0 0
sleep 0.5
shoot_window docs/screenshot-windows-32.png
xdotool mousemove --window "$main" 275 25 click 1
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 60 26
xdotool mousemove --window "$main" 268 66 click 1
dialog=$(wait_for_window "Kam to mám naklopit")
sleep 1
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
xdotool key ctrl+a
xdotool type --delay 30 "Z:${work//\//\\}\\běh.txt"
xdotool key Return
sleep 1
xdotool mousemove 0 0
shoot_window docs/screenshot-windows-running.png
kill -9 "$pid" 2> /dev/null || true

# The last seconds of an n = 18 run on a slow disk (the program's process syncs the file).
"${slow_disk[@]}" wine "$windows_program" &
pid=$!
main=$(wait_for_window "Generátor kombinací")
xdotool windowactivate --sync "$main" > /dev/null 2>&1 || true
sleep 1
xdotool key ctrl+a
xdotool type --delay 60 18
xdotool key alt+g
dialog=$(wait_for_window "Kam to mám naklopit")
sleep 1
xdotool windowactivate --sync "$dialog" > /dev/null 2>&1 || true
xdotool key ctrl+a
xdotool type --delay 30 "Z:${work//\//\\}\\pomalý-windows.txt"
xdotool key Return
sleep 3
xdotool mousemove 0 0
shoot_window docs/screenshot-windows-syncing.png
kill -9 "$pid" 2> /dev/null || true
wineserver -k 2> /dev/null || true
