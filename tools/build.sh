#!/usr/bin/env bash
# Configures and builds the program, the emulator, the tests and the benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# DELK_CMAKE_ARGS: further configure options for a developer's own build, such as
# -DDELK_DEBUG_INFO=ON; CI sets none, so its build is the README's.
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${DELK_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
