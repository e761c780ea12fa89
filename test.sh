#!/usr/bin/env bash
# Installs what is missing, builds kombinace and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh build test

# Everything under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOMBINACE_SANITIZE=ON -DKOMBINACE_BENCH=OFF
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The producer and the CLI once more as they ship: the sanitizers turn off the
# load-time choice of the vector code.
cmake -S . -B build/shipped -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_WINDOW=OFF -DKOMBINACE_BENCH=OFF
cmake --build build/shipped -j "$jobs"
ctest --test-dir build/shipped --output-on-failure -j "$jobs"

# kombinace-cli.exe, cross-built and checked under Wine, where both can be installed.
if scripts/install-deps.sh windows; then
    cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_REFERENCE_LINES="$PWD/build/shipped/tests/reference-lines"
    cmake --build build/windows -j "$jobs"
    ctest --test-dir build/windows --output-on-failure
else
    echo "test.sh: the mingw-w64 cross-compiler or Wine cannot be installed here; the Windows checks did not run." >&2
fi
