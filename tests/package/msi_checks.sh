#!/usr/bin/env bash
# The Windows installer under Wine, as a user without administrator rights
# meets it: a silent install into the user's programs folder, the Start-menu
# entry that starts the window, the entry in the installed apps, and a silent
# uninstall that leaves nothing of it behind.
# Usage: msi_checks.sh MSI WINEPREFIX
set -u
msi=$(realpath "$1")
export WINEPREFIX=$(realpath "$2")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common/checks.sh"
source "$here/../e2e/xsession.sh"
work=$(mktemp -d)
trap 'wineserver -k 2> /dev/null || true; stop_x_session; rm -rf "$work"' EXIT

# Before Wine's first program: its desktop takes the display it starts with,
# so a Wine of an earlier check, started without one, is ended first.
wineserver -k 2> /dev/null
start_x_session
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot --init > /dev/null 2>&1
    timeout 60 wineserver --wait
fi
user=$(wine cmd /c echo %USERNAME% 2> /dev/null | tr -d '\r')
home="$WINEPREFIX/drive_c/users/$user"
folder="$home/AppData/Local/Programs/kombinace"
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Generátor kombinací.lnk"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# installed_app: the installed apps' entry of this package, one value a line.
installed_app() {
    wine reg query "$uninstall" /s 2> /dev/null | tr -d '\r' | iconv -f cp437 -t utf-8 |
        awk '/^HKEY/ { entry = $0 } { lines[entry] = lines[entry] "\n" $0 } END { for (e in lines) if (lines[e] ~ /Publisher +REG_SZ +the kombinace authors/) print lines[e] }'
}

timeout 120 wine msiexec /i "$msi" /qn
check "msiexec /i /qn installs" [ $? -eq 0 ]
for file in kombinace.exe kombinace-cli.exe README.txt LICENSE.txt; do
    check "$file is in the user's programs folder" [ -f "$folder/$file" ]
done
check "the Start menu has the entry Generátor kombinací" [ -f "$shortcut" ]
installed_app > "$work/app"
check "the installed apps list it by name" grep -qE "DisplayName +REG_SZ +Generátor kombinací$" "$work/app"
version=$(sed -n 's/^project(kombinace VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
check "the installed apps list its version" grep -qE "DisplayVersion +REG_SZ +$version$" "$work/app"
check "the installed apps can uninstall it" grep -qE "UninstallString +REG_EXPAND_SZ +MsiExec.exe /X\{" "$work/app"
check "the installed apps link to no address that does not exist" bash -c "! grep -q 'URLInfoAbout.*\.example' '$work/app'"
# The window started from the Start menu saves into the user's documents, not among the program's files.
check "the Start-menu entry starts in the user's documents" bash -c "strings -el '$shortcut' | grep -qx 'C:.users.$user.Documents\\\\\?'"
check "the installed apps have its icon" bash -c "compgen -G '$home/AppData/Roaming/Microsoft/Installer/{*}/kombinace.ico' > /dev/null"
wine cmd /c "$(printf '%s' "Z:${folder//\//\\}\\kombinace-cli.exe") --version" > "$work/version" 2> /dev/null
check "the installed kombinace-cli runs" grep -q "^kombinace-cli $version" "$work/version"
# A new console finds kombinace-cli in any folder: the install folder is on the user's PATH.
user_path() { wine reg query 'HKCU\Environment' /v PATH 2> /dev/null | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'; }
wine cmd /c "cd /d C:\ && kombinace-cli --version" > "$work/version" 2> /dev/null
check "a new console runs kombinace-cli from any folder (PATH: $(user_path))" grep -q "^kombinace-cli $version" "$work/version"

# The shortcut's target starts the window.
wine start /unix "$shortcut" > /dev/null 2>&1
found=
for _ in $(seq 300); do
    xdotool search --onlyvisible --name '^Generátor kombinací$' > /dev/null 2>&1 && { found=yes; break; }
    sleep 0.1
done
check "the Start-menu entry starts the window" [ -n "$found" ]
if [ -n "$found" ]; then
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Generátor kombinací$' | head -n 1)" > /dev/null 2>&1
    xdotool key alt+F4
fi
timeout 30 wineserver --wait

timeout 120 wine msiexec /x "$msi" /qn
check "msiexec /x /qn uninstalls" [ $? -eq 0 ]
check "no file of it is left" [ ! -e "$folder" ]
check "nothing of it is left on drive C:" bash -c "[ -z \"\$(find '$WINEPREFIX/drive_c' -iname '*kombina*' -print -quit)\" ]"
check "no Start-menu entry is left" [ ! -e "$shortcut" ]
check "the user's PATH no longer names its folder ($(user_path))" bash -c "! wine reg query 'HKCU\\Environment' /v PATH 2> /dev/null | grep -qi 'Programs.kombinace'"
check "no key of its own is left" bash -c "! wine reg query 'HKCU\\Software\\kombinace' > /dev/null 2>&1"
installed_app > "$work/app"
check "the installed apps no longer list it" [ ! -s "$work/app" ]
summary
