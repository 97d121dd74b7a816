#!/usr/bin/env bash
# A remote caller on a socket: the rate at which a 1 MB ANSI header screen
# reaches it through displayFile (FOSSIL and INTERNAL), the time to its first
# byte after the door starts, and the CPU and memory of a door waiting at its
# prompt for ten seconds; each beside `cat` on the same kind of socket.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build/bench}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DVELTOR_BENCH=ON -DVELTOR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target veltor remote_bench
"$build/bench/remote_bench" "$@"
