#!/usr/bin/env bash
# The Windows zip, unpacked into a folder of its own and run from another one under Wine.
# Usage: zip_checks.sh BUILD_DIR WINEPREFIX REFERENCE_LINES
set -u
build=$(cd "$1" && pwd)
export WINEPREFIX=$(realpath "$2")
reference=$(realpath "$3")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common/checks.sh"

zips=("$build"/kombinace-*-windows-x86_64.zip)
zip=${zips[0]}
check "the zip exists" [ -f "$zip" ]
mkdir "$work/unpacked" "$work/elsewhere"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)
for file in kombinace.exe kombinace-cli.exe README.md LICENSE; do
    check "the zip holds $file" [ -f "$folder/$file" ]
done
check "no DLL beside the programs" bash -c "! ls '$folder' | grep -qi '\\.dll$'"

# The window: a GUI program that needs only what every Windows has, carrying
# the icon with its six images, the manifest and the version.
x86_64-w64-mingw32-objdump -p "$folder/kombinace.exe" > "$work/headers" 2> /dev/null
check "kombinace.exe is a GUI program" grep -q "^Subsystem.*(Windows GUI)" "$work/headers"
awk '/DLL Name:/ { print tolower($3) }' "$work/headers" | sort > "$work/dlls"
check "kombinace.exe needs only system DLLs" bash -c "! grep -vxE 'comctl32.dll|comdlg32.dll|gdi32.dll|kernel32.dll|msvcrt.dll|user32.dll' '$work/dlls'"
x86_64-w64-mingw32-windres -J coff -O rc -i "$folder/kombinace.exe" > "$work/resources" 2> /dev/null
check "kombinace.exe carries six icon images" [ "$(grep -c 'RT_ICON \*/' "$work/resources")" -eq 6 ]
check "kombinace.exe carries MAINICON" grep -q '"MAINICON"' "$work/resources"
check "kombinace.exe carries the manifest" grep -q 'RT_MANIFEST' "$work/resources"
version=$(sed -n 's/^project(kombinace VERSION \([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1, \2, \3/p' "$here/../../CMakeLists.txt")
check "kombinace.exe carries the project's version" grep -q "FILEVERSION $version, 0" "$work/resources"
check "the zip's name carries the version" bash -c "[[ '$(basename "$zip")' == kombinace-[0-9]*.[0-9]*.[0-9]*-windows-x86_64.zip ]]"

cd "$work/elsewhere"
wine "$folder/kombinace-cli.exe" --version > version 2> /dev/null
check "the unpacked kombinace-cli.exe runs from another folder" grep -q '^kombinace-cli [0-9]' version
wine "$folder/kombinace-cli.exe" 12 out.txt 2> /dev/null
"$reference" 12 > ref
check "the unpacked kombinace-cli.exe writes the right file" cmp -s ref out.txt

summary
