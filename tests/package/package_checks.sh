#!/usr/bin/env bash
# What a packager checks: lintian on the .deb, the menu entry, the AppStream
# data, the manual pages, and the package's files unpacked into a throw-away root.
# Usage: package_checks.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../common/checks.sh"

debs=("$build"/kombinace_*_amd64.deb)
deb=${debs[0]}
check "the package exists" [ -f "$deb" ]
# The README's steps build the package as ./test.sh does, in the folder it installs it from.
readme_step() { grep -qxF "  $1" "$source/README.md"; }
check "the README builds the package where test.sh does" \
    readme_step "cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF"
check "the README installs the package it builds" \
    readme_step "sudo apt-get install ./build/package/$(basename "$deb")"
grep -q "^cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF$" \
    "$source/test.sh"
check "test.sh builds the package as the README says" [ $? -eq 0 ]

# Informational tags are shown, not failed; lintian says nothing else of them.
lintian --pedantic --fail-on error,warning,pedantic --info --display-info "$deb" 2>&1 | grep -v 'running with root privileges' > "$work/lintian"
rc=${PIPESTATUS[0]}
check "lintian finds no error and no warning" [ "$rc" -eq 0 ]
[ -s "$work/lintian" ] && sed 's/^/lintian: /' "$work/lintian"

desktop-file-validate "$source/resources/kombinace.desktop" > "$work/desktop" 2>&1
rc=$?
check "desktop-file-validate: $(cat "$work/desktop")" [ "$rc" -eq 0 ] && [ ! -s "$work/desktop" ]
appstreamcli validate --no-net --pedantic "$build/resources/cz.kombinace.kombinace.metainfo.xml" > "$work/appstream" 2>&1
rc=$?
check "appstreamcli validate: $(cat "$work/appstream")" [ "$rc" -eq 0 ]
cat "$work/appstream"

# The README's pictures are the windows alone, without the screen they were taken from as their page.
for picture in "$source"/docs/*.png; do
    check "$(basename "$picture") has no page offset: $(identify -format '%g' "$picture")" \
        bash -c "[ \"\$(identify -format '%wx%h+0+0' '$picture')\" = \"\$(identify -format '%g' '$picture')\" ]"
done

for page in "$build"/docs/man/*.1; do
    # -k reads the UTF-8 of the Czech texts through preconv, as man does.
    LC_ALL=C.UTF-8 groff -k -Tutf8 -ww -man -z "$page" > "$work/groff" 2>&1
    check "$(basename "$page") renders without warnings: $(cat "$work/groff")" [ ! -s "$work/groff" ]
done

# Every file the package lists is there once it is unpacked.
root="$work/root"
dpkg -x "$deb" "$root"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' > "$work/files"
missing=0
while read -r file; do
    [ -e "$root/$file" ] || { missing=$((missing + 1)); echo "missing: $file"; }
done < "$work/files"
check "every listed file is unpacked" [ "$missing" -eq 0 ]
for file in usr/bin/kombinace usr/bin/kombinace-cli usr/share/man/man1/kombinace.1.gz \
    usr/share/man/man1/kombinace-cli.1.gz usr/share/applications/kombinace.desktop \
    usr/share/metainfo/cz.kombinace.kombinace.metainfo.xml usr/share/icons/hicolor/scalable/apps/kombinace.svg \
    usr/share/icons/hicolor/48x48/apps/kombinace.png usr/share/doc/kombinace/copyright \
    usr/share/doc/kombinace/changelog.gz usr/share/bash-completion/completions/kombinace-cli \
    usr/share/zsh/vendor-completions/_kombinace-cli usr/share/fish/vendor_completions.d/kombinace-cli.fish; do
    check "the package holds /$file" grep -qx "./$file" "$work/files"
done
# No address that does not exist: the package's fields and files name none below .example.
check "the package names no address that does not exist" \
    bash -c "! { dpkg-deb -f '$deb'; grep -r -I -h . '$root'; } | grep -q 'https\?://[^ ]*\.example'"
check "the package's programs are executable" [ -x "$root/usr/bin/kombinace" ] && [ -x "$root/usr/bin/kombinace-cli" ]
version=$(dpkg-deb -f "$deb" Version)
check "kombinace-cli --version tells the package's version" \
    bash -c "'$root/usr/bin/kombinace-cli' --version | head -n 1 | grep -qx 'kombinace-cli $version'"
check "the dependencies were computed" bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6"
check "the package recommends Qt's translations and its Wayland plugin" \
    bash -c "[ \"\$(dpkg-deb -f '$deb' Recommends)\" = 'qt6-translations-l10n, qt6-wayland' ]"
for program in kombinace kombinace-cli; do
    check "/usr/bin/$program has no RUNPATH" bash -c "! readelf -d '$root/usr/bin/$program' | grep -q 'RUNPATH\|RPATH'"
    check "/usr/bin/$program is bound at start (BIND_NOW)" bash -c "readelf -d '$root/usr/bin/$program' | grep -q 'BIND_NOW\|FLAGS_1.*NOW'"
done

summary
