#!/usr/bin/env bash
# Installs what is missing, builds kombinace and opens its window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOMBINACE_TESTS=OFF -DKOMBINACE_BENCH=OFF
cmake --build build/app -j "$(nproc 2>/dev/null || echo 2)"
exec build/app/main/kombinace
