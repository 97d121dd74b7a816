#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each for a minute (FUZZ_SECONDS to change
# it; JOBS of them at a time, two without it) from the seeds in fuzz/seeds,
# tests/data/dropfiles and tests/data/ansi-art, and prints how many inputs
# each ran and what it found. Findings stay in build/fuzz/runs until the next
# run. Exits 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/fuzz
seconds=${FUZZ_SECONDS:-60}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S . -B "$build" "${generator[@]}" "${launcher[@]}" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTOR_FUZZ=ON -DVELTOR_SANITIZE=ON -DVELTOR_TESTS=OFF >/dev/null
# Every fuzz/NAME_fuzz.cpp is a target; the CMake file builds them the same way.
targets=()
for src in fuzz/*_fuzz.cpp; do
  name=${src#fuzz/}
  targets+=("${name%_fuzz.cpp}")
done
cmake --build "$build" -j"${JOBS:-2}" --target "${targets[@]/%/_fuzz}"

declare -A seeds=(
  [config]="fuzz/seeds/config demo/VELTOR.CFG"
  [dorinfo]="tests/data/dropfiles/DORINFO1.DEF tests/data/dropfiles/DORINFO2.DEF"
  [doorsys]="tests/data/dropfiles/DOOR.SYS"
  [door32]="tests/data/dropfiles/DOOR32.SYS"
  [bbsdev]="tests/data/dropfiles/BBSDEV.DRP"
  [walllog]="fuzz/seeds/walllog"
  [pcboard]="tests/data/dropfiles/PCBOARD12.SYS tests/data/dropfiles/PCBOARD14.SYS"
  [chaintxt]="tests/data/dropfiles/CHAIN.TXT"
  [infobbs]="tests/data/dropfiles/INFO.BBS"
  [callinfo]="tests/data/dropfiles/CALLINFO.BBS"
  [sfdoors]="tests/data/dropfiles/SFDOORS.DAT"
  [jumper]="tests/data/dropfiles/JUMPER.DAT"
  [keys]=""
  [ansi]="fuzz/seeds/ansi tests/data/ansi-art/art tests/data/ansi-art/music"
  [lineinput]="fuzz/seeds/lineinput"
  [ftnpacket]="fuzz/seeds/ftnpacket"
  [ftnstored]="fuzz/seeds/ftnstored"
  [ftnjam]="fuzz/seeds/ftnjam"
)
# Inputs up to a megabyte: lines far longer than any line buffer. Screens are
# a few kilobytes. A kilobyte of keys is four lines' worth, and their runs,
# a second apart on the manual clock, are typed well within the test host's
# limit on idle time. The line filters (telnet, UTF-8) see a few reads' worth.
declare -A maxLen=([ansi]=65536 [lineinput]=1024 [telnet]=4096 [utf8]=4096)

# One target's run, in build/fuzz/runs/<target>.
fuzzOne() {
  local target=$1 work=$build/runs/$1 seed
  mkdir -p "$work/corpus"
  # What an earlier run found is not this run's finding.
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work/log"
  for seed in ${seeds[$target]:-}; do
    if [ -d "$seed" ]; then cp "$seed"/* "$work/corpus/"; elif [ -f "$seed" ]; then cp "$seed" "$work/corpus/"; fi
  done
  # Seeds no BBS writes: a line 500 times longer than a line is kept, without
  # a line end, and NUL bytes. (The unit tests read lines of megabytes; a seed
  # that long would cut the executions here tenfold.) Keys for the line
  # editor start short: a seed at the length limit makes every input that long.
  if [ "$target" != lineinput ]; then
    head -c 131072 /dev/zero | tr '\0' 'A' >"$work/corpus/long-line"
    head -c 65536 /dev/zero >"$work/corpus/nul-bytes"
  fi
  (cd "$work" && "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
      -max_len="${maxLen[$target]:-1048576}" -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$work/" "$work/corpus" >log 2>&1) || true
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "${JOBS:-2}" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzzOne "$target" &
  running=$((running + 1))
done
wait

found=0
printf '%-10s %12s  %s\n' target executions findings
for target in "${targets[@]}"; do
  work=$build/runs/$target
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log" | tail -1)
  findings=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if grep -q 'ERROR: \(AddressSanitizer\|UndefinedBehaviorSanitizer\|libFuzzer\)\|runtime error:' "$work/log"; then
    findings=$((findings > 0 ? findings : 1))
  fi
  printf '%-10s %12s  %s\n' "$target" "${executions:-?}" "$findings"
  if [ "$findings" -ne 0 ]; then
    found=1
    echo "  see $work/log" >&2
  fi
done
exit $found
