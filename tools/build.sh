#!/usr/bin/env bash
# Configures and builds the program, the emulator, the tests and the benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# DELK_CMAKE_ARGS: further configure options (CI: -DDELK_PCH=ON -DDELK_DEBUG_INFO=OFF).
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${DELK_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
