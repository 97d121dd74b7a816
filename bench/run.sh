#!/usr/bin/env bash
# Builds the door and one benchmark in a Release build (build/bench, or
# BUILD_DIR) and runs the benchmark: bench/run.sh NAME [ARGS...] runs
# bench/NAME_bench.cpp with ARGS.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
name="$1"
shift
build="${BUILD_DIR:-$top/build/bench}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DVELTOR_BENCH=ON -DVELTOR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target veltor "${name}_bench"
exec "$build/bench/${name}_bench" "$@"
