#!/usr/bin/env bash
# Builds and tests what CI checks, and stops at the first failure:
# 1. everything with AddressSanitizer and UndefinedBehaviorSanitizer, all unit
#    and end-to-end tests;
# 2. the Release configuration a sysop runs (static, optimised across units),
#    all tests again, the end-to-end ones on that veltor;
# 3. each fuzz target for FUZZ_SECONDS seconds (10 here; 0 leaves them out).
# The product's warnings are errors in both builds. JOBS sets how many jobs
# build, test and fuzz at once (all processors without it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

buildAndTest() {
  local build=$1
  shift
  echo "== $build"
  cmake -S . -B "$build" -DVELTOR_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

buildAndTest build/test -DVELTOR_SANITIZE=ON
buildAndTest build/test-release -DCMAKE_BUILD_TYPE=Release

seconds=${FUZZ_SECONDS:-10}
if [ "$seconds" -gt 0 ]; then
  echo "== fuzz targets, $seconds s each"
  JOBS=$jobs FUZZ_SECONDS=$seconds fuzz/run.sh
fi
