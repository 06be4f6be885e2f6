#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan (with clang, together with the fuzz targets, so that one build
# serves both) and runs the whole test suite under them with a throw-away
# PostgreSQL server. Any finding stops the test that made it and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=asan-build.sh
source .ci/asan-build.sh
delk_configure_asan
cmake --build build-asan -j"$(nproc)"
# shellcheck source=/dev/null
source .ci/postgres.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
