#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan into
# build-asan (the sanitizer test build) and runs each briefly from its seed
# corpus in fuzz/corpus/<name>. A crash, a leak, a sanitizer finding or a
# time-out fails the run; the input that did it is left in
# build-asan/findings/. DELK_FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${DELK_FUZZ_SECONDS:-20}
# shellcheck source=asan-build.sh
source .ci/asan-build.sh
delk_configure_asan
cmake --build build-asan -j"$(nproc)" --target delk_fuzz_targets
mkdir -p build-asan/findings
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  work=$(mktemp -d)
  echo "== fuzz_$name for ${seconds}s"
  if ! build-asan/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-asan/findings/"$name"- "$work" fuzz/corpus/"$name" \
      >"$work.log" 2>&1; then
    cat "$work.log"
    echo "fuzz_$name: finding, input kept in build-asan/findings/" >&2
    exit 1
  fi
  grep -E "DONE|stat::number_of_executed_units|stat::peak_rss_mb" "$work.log" | tr -s " \n" " "
  echo
  rm -rf "$work" "$work.log"
done
