# Configures build-asan: clang with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzer's coverage hooks, so that one build serves the sanitizer test
# run and the fuzz targets. Sourced by .ci/sanitize.sh and .ci/fuzz.sh. The
# benchmarks are left out (they are timed on the plain build); ccache is used
# when it is installed.
delk_configure_asan() {
  local launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDELK_SANITIZE=ON -DDELK_FUZZ=ON \
    -DDELK_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
}
