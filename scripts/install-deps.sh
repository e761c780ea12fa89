#!/usr/bin/env bash
# Installs the Debian packages of the named groups that are missing.
# Groups: build (compiler, CMake, Qt 6, libacl and libattr), test (X server and drivers for the
# end-to-end test, xclip to read the clipboard, Orca for the screen reader's check, xsm and iceauth for the end of a desktop session; sway, wtype, foot, mako, clipman and grim for a Wayland session, mutter and gnome-session for GNOME's, Qt's GTK theme for GNOME's save dialog, parcellite as an X11 clipboard manager), screenshot (the same and ImageMagick), windows (mingw-w64, Wine, setxkbmap, wixl and msitools for the installer and xclip for pasting), bench (peer generators and timers),
# package (the checkers of the .deb, the menu entry, the AppStream data and the manual pages).
set -euo pipefail

packages_for() {
    case "$1" in
        build) echo "g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n scdoc libacl1-dev libattr1-dev" ;;
        test) echo "acl attr strace python3 xvfb xdotool openbox bsdutils imagemagick x11-utils locales libc-l10n zsh fish btrfs-progs xfsprogs fusefat dosfstools dbus at-spi2-core libcap2-bin python3-pyatspi tmux xclip orca x11-session-utils x11-xserver-utils qt6-wayland qt6-gtk-platformtheme parcellite sway wtype grim wl-clipboard foot mako-notifier clipman mutter gnome-session-bin" ;;
        windows) echo "g++-mingw-w64-x86-64-posix wine wine64 x11-xkb-utils wixl msitools xclip" ;;
        bench) echo "maskprocessor crunch hyperfine time" ;;
        package) echo "dpkg-dev lintian desktop-file-utils appstream groff-base" ;;
        screenshot) echo "xvfb xdotool openbox imagemagick qt6ct" ;;
        *) echo "install-deps.sh: unknown group '$1'" >&2; exit 2 ;;
    esac
}

# A Czech locale, for the checks that the system's reasons come in the user's language.
ensure_czech_locale() {
    locale -a 2> /dev/null | grep -qix 'cs_CZ.utf8' && return 0
    command -v localedef > /dev/null || return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8 2> /dev/null || true
}

wanted=()
for group in "$@"; do
    read -r -a list <<< "$(packages_for "$group")"
    wanted+=("${list[@]}")
done

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    for group in "$@"; do [ "$group" = test ] && ensure_czech_locale; done
    exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" > /dev/null
for group in "$@"; do [ "$group" = test ] && ensure_czech_locale; done
exit 0
