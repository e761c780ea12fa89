#!/usr/bin/env bash
# Installs what is missing, builds kombinace and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
# A sanitized compiler or check takes up to a few hundred MB: eight at a time
# keep the whole run under 4 GiB on a machine with many processors.
[ "$jobs" -le 8 ] || jobs=8

scripts/install-deps.sh build test package

# Everything under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOMBINACE_SANITIZE=ON -DKOMBINACE_BENCH=OFF
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The code with two threads under ThreadSanitizer: the blocks made ahead of the
# writer, the two lanes of a check and of the proof of a resume.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOMBINACE_SANITIZE_THREAD=ON -DKOMBINACE_WINDOW=OFF -DKOMBINACE_BENCH=OFF
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R '^(tst_outputblocks|tst_generationrun|cli_formats|cli_check|cli_resume|cli_split)$'

# The producer and the CLI once more as they ship: the sanitizers turn off the
# load-time choice of the vector code.
cmake -S . -B build/shipped -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_WINDOW=OFF -DKOMBINACE_BENCH=OFF
cmake --build build/shipped -j "$jobs"
ctest --test-dir build/shipped --output-on-failure -j "$jobs"

# The Debian package, built as the README says: a plain Release tree carries
# Debian's hardening flags itself. Then what packagers check.
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF
cmake --build build/package -j "$jobs"
(cd build/package && cpack -G DEB > /dev/null)
tests/package/package_checks.sh build/package "$PWD"

# kombinace-cli.exe and the window kombinace.exe, cross-built and checked under Wine, where both can be
# installed; then the zip and the MSI installer.
if scripts/install-deps.sh windows; then
    cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKOMBINACE_WINDOW=ON \
        -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_REFERENCE_LINES="$PWD/build/shipped/tests/reference-lines" \
        -DKOMBINACE_FAULT_INJECTION="$PWD/build/shipped/tests/libfaultinjection.so"
    cmake --build build/windows -j "$jobs"
    ctest --test-dir build/windows --output-on-failure
    (cd build/windows && cpack -G ZIP > /dev/null)
    tests/package/zip_checks.sh build/windows build/windows/wineprefix "$PWD/build/shipped/tests/reference-lines"
    tests/package/msi_checks.sh build/windows/kombinace-*-windows-x86_64.msi build/windows/wineprefix
else
    echo "test.sh: the mingw-w64 cross-compiler or Wine cannot be installed here; the Windows checks did not run." >&2
fi
