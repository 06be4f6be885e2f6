# Configures build-asan: clang with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzer's coverage hooks, so that one build serves the sanitizer test
# run and the fuzz targets. Sourced by .ci/sanitize.sh and .ci/fuzz.sh. The
# benchmarks are left out (they are timed on the plain build) and the Qt
# headers are precompiled once for the library and once for all tests.
delk_configure_asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDELK_SANITIZE=ON -DDELK_FUZZ=ON \
    -DDELK_BENCH=OFF -DDELK_PCH=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
}
