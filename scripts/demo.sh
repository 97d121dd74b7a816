#!/usr/bin/env bash
# Builds the door and makes a local call in a scratch copy of the demo BBS
# directory, so the source tree stays unchanged. Arguments go to the door.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
scripts/setup.sh
build=build/release
cmake -S . -B "$build" -DVELTOR_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target veltor
scratch="$(mktemp -d /tmp/veltor-demo.XXXXXX)"
cp -r demo/. "$scratch/"
echo "Demo BBS directory: $scratch"
cd "$scratch"
status=0
"$top/$build/veltor" "$@" || status=$?
echo "veltor ended with exit code $status; the files are in $scratch"
exit $status
