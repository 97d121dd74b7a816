#!/usr/bin/env bash
# Whole calls from the caller's end, with the caller on a socket
# (bench/caller.cpp), in a Release build (build/bench, or BUILD_DIR):
#   bench/call.sh [RUNS]     one call (the demo's header, a line typed and
#                            stored, the goodbye) beside `cat` showing the same
#                            header, in turn, timed from outside by farm-bench
#   bench/call.sh cachegrind the instructions of a whole call that shows the
#                            1 MB ANSI header, FOSSIL and INTERNAL, counted by
#                            cachegrind and divided by the header's bytes
# VELTOR names another veltor program to measure (an older build, say).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build/bench}"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVELTOR_BENCH=ON \
  -DVELTOR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target veltor caller >/dev/null
veltor="${VELTOR:-$build/veltor}"
caller="$build/bench/caller"
scratch="$(mktemp -d /tmp/veltor-call.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

if [ "${1:-}" = cachegrind ]; then
  for kind in fossil internal; do
    "$caller" setup "$scratch/$kind" 1mb "$([ $kind = internal ] && echo internal || echo fossil)"
    "$caller" run "$scratch/$kind" valgrind --tool=cachegrind --cache-sim=no \
      --cachegrind-out-file="$scratch/$kind.out" "$veltor"
    total=$(sed -n 's/^summary: //p' "$scratch/$kind.out")
    echo "$kind: $total instructions, $((total / 1000000)) a byte of the 1 MB header"
  done
  exit 0
fi

"$caller" setup "$scratch/call"
farm-bench -n "${1:-10}" --vs "$caller run $scratch/call cat VELTOR.1" -- "$caller" run "$scratch/call" "$veltor"
