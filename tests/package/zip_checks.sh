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
for file in kombinace.exe kombinace-cli.exe README.txt LICENSE.txt; do
    check "the zip holds $file" [ -f "$folder/$file" ]
done
# Texts for Notepad: every line ends in CR LF, and the README is plain text
# that shows the commands as cmd.exe takes them.
for file in README.txt LICENSE.txt; do
    check "$file has CR LF line ends" bash -c "[ \$(grep -c \$'\r\$' '$folder/$file') -eq \$(wc -l < '$folder/$file') ] && [ \$(wc -l < '$folder/$file') -gt 10 ]"
done
check "README.txt shows the resume command for cmd.exe" grep -q 'kombinace-cli --resume 24 "C:\\' "$folder/README.txt"
check "README.txt is no Markdown with links to pictures" bash -c "! grep -qE '!\[|\]\(|^#' '$folder/README.txt'"
check "README.txt has the licence line" grep -q "^MIT License" "$folder/README.txt"
check "no DLL beside the programs" bash -c "! ls '$folder' | grep -qi '\\.dll$'"

# The window: a GUI program that needs only what every Windows has, carrying
# the icon with its six images, the manifest and the version.
x86_64-w64-mingw32-objdump -p "$folder/kombinace.exe" > "$work/headers" 2> /dev/null
check "kombinace.exe is a GUI program" grep -q "^Subsystem.*(Windows GUI)" "$work/headers"
awk '/DLL Name:/ { print tolower($3) }' "$work/headers" | sort > "$work/dlls"
check "kombinace.exe needs only system DLLs" bash -c "! grep -vxE 'advapi32.dll|comctl32.dll|comdlg32.dll|gdi32.dll|kernel32.dll|msvcrt.dll|ole32.dll|oleacc.dll|oleaut32.dll|user32.dll' '$work/dlls'"
x86_64-w64-mingw32-windres -J coff -O rc -i "$folder/kombinace.exe" > "$work/resources" 2> /dev/null
check "kombinace.exe carries six icon images" [ "$(grep -c 'RT_ICON \*/' "$work/resources")" -eq 6 ]
check "kombinace.exe carries MAINICON" grep -q '"MAINICON"' "$work/resources"
check "kombinace.exe carries the manifest" grep -q 'RT_MANIFEST' "$work/resources"
version=$(sed -n 's/^project(kombinace VERSION \([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1, \2, \3/p' "$here/../../CMakeLists.txt")
check "kombinace.exe carries the project's version" grep -q "FILEVERSION $version, 0" "$work/resources"
# Each program names itself in its version resource, and both manifests carry
# the project's version and the Windows versions they are written for.
dotted=${version//, /.}
for program in kombinace kombinace-cli; do
    x86_64-w64-mingw32-windres -J coff -O rc -i "$folder/$program.exe" > "$work/resources" 2> /dev/null
    check "$program.exe: OriginalFilename" grep -q "VALUE \"OriginalFilename\", \"$program.exe\"" "$work/resources"
    check "$program.exe: InternalName" grep -q "VALUE \"InternalName\", \"$program\"" "$work/resources"
    check "$program.exe: the manifest's version" grep -q "assemblyIdentity type=\"\"win32\"\" name=\"\"kombinace.$program\"\" version=\"\"$dotted.0\"\"" "$work/resources"
    check "$program.exe: Windows 7 to 11 in the manifest" \
        bash -c "[ \$(grep -cE 'supportedOS Id=\"\"\\{(35138b9a-5d96-4fbd-8e2d-a2440225f93a|4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38|1f676c76-80e1-4239-95bb-83d0f6d0da78|8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)\\}' '$work/resources') -eq 4 ]"
    check "$program.exe: common controls 6, asInvoker" \
        bash -c "grep -q 'Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0' '$work/resources' && grep -q 'level=\"\"asInvoker' '$work/resources'"
    grep -o 'VALUE "FileDescription", .*' "$work/resources" > "$work/description-$program"
    cp "$work/resources" "$work/resources-$program"
done
# The window scales itself per monitor; the console program draws nothing.
check "kombinace.exe: per-monitor DPI awareness (v2)" grep -q 'PerMonitorV2, PerMonitor<' "$work/resources-kombinace"
check "kombinace-cli.exe: no DPI awareness" bash -c "! grep -qi dpiaware '$work/resources-kombinace-cli'"
check "the window describes itself" grep -qx 'VALUE "FileDescription", L"Gener\\341tor kombinac\\355"' "$work/description-kombinace"
check "kombinace-cli.exe describes itself as the command line's" grep -q 'kazov\\375 \\x0159\\341dek"$' "$work/description-kombinace-cli"
check "the zip's name carries the version" bash -c "[[ '$(basename "$zip")' == kombinace-[0-9]*.[0-9]*.[0-9]*-windows-x86_64.zip ]]"

cd "$work/elsewhere"
wine "$folder/kombinace-cli.exe" --version > version 2> /dev/null
check "the unpacked kombinace-cli.exe runs from another folder" grep -q '^kombinace-cli [0-9]' version
wine "$folder/kombinace-cli.exe" 12 out.txt 2> /dev/null
"$reference" 12 > ref
check "the unpacked kombinace-cli.exe writes the right file" cmp -s ref out.txt

summary
