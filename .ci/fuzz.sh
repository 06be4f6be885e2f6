#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan into
# build-asan (the sanitizer test build) and runs each briefly from its seed
# corpus in fuzz/corpus/<name>, as many at a time as there are cores (each
# target runs in one process). A crash, a leak, a sanitizer finding or a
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
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs one target; its output goes to $logs/<name>.log, its verdict to
# $logs/<name>.rc.
fuzz_one() {
  local name=$1 work
  work=$(mktemp -d)
  local rc=0
  build-asan/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-asan/findings/"$name"- "$work" fuzz/corpus/"$name" \
    >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.rc"
  rm -rf "$work"
}

names=()
for src in fuzz/*.cpp; do names+=("$(basename "$src" .cpp)"); done
echo "== ${#names[@]} fuzz targets for ${seconds}s each, $(nproc) at a time"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  if [ "$(cat "$logs/$name.rc")" != 0 ]; then
    cat "$logs/$name.log"
    echo "fuzz_$name: finding, input kept in build-asan/findings/" >&2
    failed=1
    continue
  fi
  printf 'fuzz_%s: ' "$name"
  grep -E "DONE|stat::number_of_executed_units|stat::peak_rss_mb" "$logs/$name.log" | tr -s " \n" " "
  echo
done
exit "$failed"
