#!/usr/bin/env bash
# A door waiting at its prompt for ten seconds on a pty (a local call in a
# scratch copy of the demo BBS): prints the CPU seconds it used there and
# how many times its wait woke up. Goal: under 0.005 s of CPU.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build/bench}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DVELTOR_BENCH=ON -DVELTOR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target veltor idle_bench
"$build/bench/idle_bench" "$@"
