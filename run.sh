#!/usr/bin/env bash
# Installs what is missing, builds kombinace and opens its window in the
# caller's folder, with the arguments given to this script. The build log is
# shown the first time and when the build fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$here/build/app"
"$here/scripts/install-deps.sh" build
first=1
[ -f "$build/CMakeCache.txt" ] && first=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
build_app() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF &&
        cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
}
if [ "$first" -eq 1 ]; then
    build_app
elif ! build_app > "$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
rm -f "$log"
exec "$build/qt/kombinace" "$@"
