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
source "$(dirname "$0")/../common/checks.sh"

zips=("$build"/kombinace-*-windows-x86_64.zip)
zip=${zips[0]}
check "the zip exists" [ -f "$zip" ]
mkdir "$work/unpacked" "$work/elsewhere"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)
for file in kombinace-cli.exe README.md LICENSE; do
    check "the zip holds $file" [ -f "$folder/$file" ]
done
check "no DLL beside the programs" bash -c "! ls '$folder' | grep -qi '\\.dll$'"
check "the zip's name carries the version" bash -c "[[ '$(basename "$zip")' == kombinace-[0-9]*.[0-9]*.[0-9]*-windows-x86_64.zip ]]"

cd "$work/elsewhere"
wine "$folder/kombinace-cli.exe" --version > version 2> /dev/null
check "the unpacked kombinace-cli.exe runs from another folder" grep -q '^kombinace-cli [0-9]' version
wine "$folder/kombinace-cli.exe" 12 out.txt 2> /dev/null
"$reference" 12 > ref
check "the unpacked kombinace-cli.exe writes the right file" cmp -s ref out.txt

summary
