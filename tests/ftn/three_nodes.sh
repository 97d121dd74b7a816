#!/usr/bin/env bash
# The wall across boards on the real network software: three FTN nodes on
# loopback in a scratch directory, each with its own binkd (binkp mailer) and
# crashmail (tosser): a hub 21:1/100 keeping FSX_DAT as *.MSG, boards A
# 21:1/101 and B 21:1/102 keeping it as JAM, linked A <-> hub <-> B. The door
# runs on A and B with FTNADDRESS, FTNSPOOL and FTNINCOMING JAM set.
#
#   three_nodes.sh VELTOR VELTOR-SETUP [VELTOR-WALL]
#
# With VELTOR-WALL, the B -> A trip is merged on A by `veltor-wall DIR sync`
# (as a BBS's event after each toss would) before A's next call.
# Exit code 77 (skipped) where binkd or crashmail is not installed. KEEP=1
# leaves the scratch directory. Each hop's time is printed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
veltor=$(realpath "${1:?usage: three_nodes.sh VELTOR VELTOR-SETUP}")
setup=$(realpath "${2:?usage: three_nodes.sh VELTOR VELTOR-SETUP}")
wall_program=${3:+$(realpath "$3")}

for tool in binkd crashmail; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/veltor-ftn.XXXXXX)
daemons=()
cleanup() {
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ ${KEEP:-0} == 1 ]]; then echo "left in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Three free ports of our own: other suites run at the same time.
listening=$(ss -ltnH 2>/dev/null | awk '{print $4}' || true)
for _ in $(seq 50); do
  port0=$((20000 + RANDOM % 30000))
  clash=0
  for p in $port0 $((port0 + 1)) $((port0 + 2)); do
    grep -q ":$p\$" <<<"$listening" && clash=1
  done
  ((clash == 0)) && break
done

declare -A addr=([hub]=21:1/100 [a]=21:1/101 [b]=21:1/102)
declare -A port=([hub]=$port0 [a]=$((port0 + 1)) [b]=$((port0 + 2)))
declare -A name=([hub]="Test Hub" [a]="Board A" [b]="Board B")
declare -A password=([a]=APASS [b]=BPASS)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

binkd_config() {
  local n=$1 d=$work/$1
  cat <<EOF
log $d/log/binkd.log
loglevel 4
conlog 0
domain fsxnet $d/outbound 21
address ${addr[$n]}@fsxnet
sysname "${name[$n]}"
sysop "Sysop"
location "loopback"
nodeinfo 115200,TCP,BINKP
listen 127.0.0.1:${port[$n]}
bindaddr 127.0.0.1
inbound $d/inbound
inbound-nonsecure $d/inbound.insecure
temp-inbound $d/tmp-inbound
pid-file $d/run/binkd.pid
call-delay 60
rescan-delay 60
try 0
kill-dup-partial-files
kill-old-bsy 1h
EOF
  if [[ $n == hub ]]; then
    echo "node ${addr[a]}@fsxnet 127.0.0.1:${port[a]} ${password[a]}"
    echo "node ${addr[b]}@fsxnet 127.0.0.1:${port[b]} ${password[b]}"
  else
    echo "node ${addr[hub]}@fsxnet 127.0.0.1:${port[hub]} ${password[$n]}"
  fi
}

crashmail_config() {
  local n=$1 d=$work/$1 kind=JAM area=$work/$1/msgbase/fsx_dat
  [[ $n == hub ]] && { kind=MSG; area=$work/hub/msgbase/fsx_dat.msg; }
  cat <<EOF
SYSOP "Sysop"
LOGFILE "$d/log/crashmail.log"
LOGLEVEL 6
DUPEFILE "$d/db/crashmail.dupes" 2000
DUPEMODE BAD
LOOPMODE LOG
MAXPKTSIZE 50
MAXBUNDLESIZE 100
DEFAULTZONE 21
INBOUND "$d/inbound"
OUTBOUND "$d/outbound"
TEMPDIR "$d/tmp"
CREATEPKTDIR "$d/tmp"
PACKETDIR "$d/packets"
STATSFILE "$d/db/crashmail.stats"
CHECKSEENBY
IMPORTSEENBY
JAM_HIGHWATER
JAM_LINK
AKA ${addr[$n]}
DOMAIN "fsxnet"
EOF
  if [[ $n == hub ]]; then
    echo "NODE ${addr[a]} \"\" \"${password[a]}\""
    echo "NODE ${addr[b]} \"\" \"${password[b]}\""
  else
    echo "NODE ${addr[hub]} \"\" \"${password[$n]}\""
  fi
  echo "NETMAIL \"NETMAIL\" ${addr[$n]} JAM \"$d/msgbase/netmail\""
  echo "AREA \"BAD\" ${addr[$n]} JAM \"$d/msgbase/bad\""
  echo "AREA \"FSX_DAT\" ${addr[$n]} $kind \"$area\""
  if [[ $n == hub ]]; then echo "EXPORT ${addr[a]} ${addr[b]}"; else echo "EXPORT %${addr[hub]}"; fi
}

# A door directory on a board, made by veltor-setup, with the network on.
door_setup() {
  local n=$1 d=$work/$1
  "$setup" "$d/door" --bbsname "${name[$n]}" >/dev/null
  cat >>"$d/door/VELTOR.CFG" <<EOF
FTNADDRESS ${addr[$n]}
FTNSPOOL $d/spool
FTNINCOMING JAM $d/msgbase/fsx_dat
EOF
}

for n in hub a b; do
  d=$work/$n
  mkdir -p "$d"/{etc,inbound,inbound.insecure,tmp-inbound,outbound,packets,tmp,msgbase,log,run,db,spool}
  binkd_config "$n" >"$d/etc/binkd.cfg"
  crashmail_config "$n" >"$d/etc/crashmail.prefs"
done
mkdir -p "$work/hub/msgbase/fsx_dat.msg"
door_setup a
door_setup b

for n in hub a b; do
  binkd -s "$work/$n/etc/binkd.cfg" >"$work/$n/log/binkd.out" 2>&1 &
  daemons+=($!)
done
for n in hub a b; do
  for _ in $(seq 100); do
    ss -ltnH 2>/dev/null | awk '{print $4}' | grep -q "^127.0.0.1:${port[$n]}\$" && break
    sleep 0.05
  done
done

times=$work/times.tsv
: >"$times"
# hop LABEL CMD...: one step, its wall time recorded.
hop() {
  local label=$1 start end status=0
  shift
  start=$(date +%s.%N)
  "$@" >>"$work/hops.log" 2>&1 || status=$?
  end=$(date +%s.%N)
  printf '%s\t%.3f\n' "$label" "$(echo "$end - $start" | bc)" >>"$times"
  ((status == 0)) || fail "$label exited with $status"
}
toss_spool() { (cd "$work/$1" && crashmail SETTINGS "$work/$1/etc/crashmail.prefs" TOSSDIR "$work/$1/spool" NOSECURITY); }
toss() { (cd "$work/$1" && crashmail SETTINGS "$work/$1/etc/crashmail.prefs" TOSS); }
poll() { binkd -p -P "${addr[hub]}@fsxnet" "$work/$1/etc/binkd.cfg"; }

# door_sys NODE NAME: a DOOR.SYS for a caller on COM1 with an hour left.
door_sys() {
  printf 'COM1:\r\n38400\r\n8\r\n%s\r\n38400\r\nY\r\nY\r\nY\r\nY\r\n%s\r\nTown\r\n555\r\n555\r\npw\r\n100\r\n1\r\n01/01/26\r\n3600\r\n60\r\nGR\r\n25\r\nY\r\n\r\n\r\n01/01/99\r\n1\r\nY\r\n0\r\n0\r\n0\r\n999\r\n01/01/26\r\n\r\n' "$1" "$2"
}
# type_line TEXT: what the caller sends; the line then stays open until the
# call is over (a busy machine may start the door late: a line closed
# before it reads would be a caller who hung up).
type_line() { exec 2>/dev/null; sleep 0.3; printf '%s\r' "$1"; exec sleep 30; }
# call BOARD NAME TEXT: a caller on the board types TEXT (empty: just Enter).
call() {
  local n=$1 who=$2 text=$3 d=$work/$1/door status=0
  door_sys 1 "$who" >"$d/DOOR.SYS"
  (
    cd "$d" || exit 1
    rm -f line && mkfifo line
    type_line "$text" >line &
    feeder=$!
    DOOR_LOCAL=none "$veltor" <line >"$work/$n/log/call.out" 2>"$work/$n/log/call.err" || status=$?
    kill "$feeder" 2>/dev/null || true
    exit "$status"
  ) || status=$?
  ((status == 0)) || fail "the call on $n ended with $status"
  cat "$work/$n/log/call.err" >>"$work/calls.log"
}
# carry FROM TO: the hops after a post on FROM until TO has tossed.
carry() {
  local from=$1 to=$2
  hop "$from toss of the door's spool" toss_spool "$from"
  hop "$from -> hub binkp poll" poll "$from"
  hop "hub toss" toss hub
  hop "hub -> $to binkp poll" poll "$to"
  hop "$to toss" toss "$to"
}
wall() { cat "$work/$1/door/DATA/VELTOR.dat"; }
count() { grep -aoF -- "$2" "$1" 2>/dev/null | wc -l; }

prefix=$' |08\xfe |07'

# The drop file gives the caller's name in capitals; the wall shows it so.
# 1. A -> B
call a "Alice Able" "Hello from A"
carry a b
call b "Bob Baker" ""
if wall b | grep -aqF "${prefix}Hello from A |08ALICE ABLE@Board A"; then pass "A's line on B's wall with A's author and board"
else fail "A's line not on B's wall: $(wall b | cat -v)"; fi
grep -aqF "1 line from FSX_DAT" "$work/b/log/call.err" && pass "B's end line names the merge" ||
  fail "B's end line: $(cat "$work/b/log/call.err")"

# 2. B -> A, and A's own post, back from its JAM base, not shown twice
call b "Bob Baker" "Hello from B"
carry b a
if [[ -n $wall_program ]]; then
  hop "A's veltor-wall sync" "$wall_program" "$work/a/door" sync
  wall a | grep -aqF "${prefix}Hello from B |08BOB BAKER@Board B" && pass "veltor-wall sync put B's line on A's wall" ||
    fail "veltor-wall sync: $(wall a | cat -v); $(tail -3 "$work/hops.log")"
fi
call a "Alice Able" ""
if wall a | grep -aqF "${prefix}Hello from B |08BOB BAKER@Board B"; then pass "B's line on A's wall"
else fail "B's line not on A's wall: $(wall a | cat -v)"; fi
[[ $(wall a | grep -ac "Hello from A") == 1 ]] && pass "A's own line once on A's wall" || fail "A's own line: $(wall a | cat -v)"
[[ $(wall b | grep -ac "Hello from B") == 1 ]] && pass "B's own line once on B's wall" || fail "B's own line twice"

# 3. CP437 text byte-exact, a 70-character line whole, the same text twice
cp437=$'Caf\x82 \xb0\xb1\xb2\xdb \x8e\x99\x9a\xe1 \xab \xda\xc4\xbf'
line70=$(printf '0123456789%.0s' 1 2 3 4 5 6 7)
call a "Ren$(printf '\x82')" "$cp437"
call a "Alice Able" "$line70"
call a "Alice Able" "same words"
call a "Alice Able" "same words"
mkdir -p "$work/saved"
cp "$work/a/spool/"*.pkt "$work/saved/" || fail "no packets in the spool"
carry a b
jdt_a=$work/a/msgbase/fsx_dat.jdt
jdt_b=$work/b/msgbase/fsx_dat.jdt
[[ $(count "$jdt_a" $'Oneliner: '"$cp437"$'\r') == 1 ]] && pass "CP437 line byte-exact in A's JAM base" || fail "CP437 line not in A's base"
[[ $(count "$jdt_b" $'Oneliner: '"$cp437"$'\r') == 1 ]] && pass "CP437 line byte-exact in B's JAM base" || fail "CP437 line not in B's base"
[[ $(count "$jdt_b" $'Oneliner: '"$line70"$'\r') == 1 ]] && pass "70-character line whole on B" || fail "70-character line cut"
[[ $(count "$jdt_b" $'Oneliner: same words\r') == 2 ]] && pass "the same text twice: two messages (two MSGIDs)" ||
  fail "same text twice: $(count "$jdt_b" $'Oneliner: same words\r') on B"
call b "Bob Baker" ""
wall b | grep -aqF "${prefix}${cp437} |08REN"$'\x82'"@Board A" && pass "CP437 line on B's wall" || fail "CP437 line on B's wall: $(wall b | cat -v)"
wall b | grep -aqF "${prefix}${line70} |08" && pass "70-character line on B's wall" || fail "70-character line on B's wall"

# 4. A packet tossed twice is a duplicate: the tosser keeps it out.
msgs_before=$(count "$jdt_a" 'Oneliner: same words')
cp "$work/saved/"*.pkt "$work/a/spool/" || true
hop "A toss of packets already tossed" toss_spool a
[[ $(count "$jdt_a" 'Oneliner: same words') == "$msgs_before" ]] && pass "a packet sent twice is a duplicate" ||
  fail "a packet sent twice was taken again"
grep -q "Duplicate message" "$work/a/log/crashmail.log" && pass "A's tosser logged the duplicates" || fail "no duplicate in A's log"

# 5. Sixteen nodes storing at once on A with the network on.
rm -f "$work/a/spool/"*.pkt
pids=()
for node in $(seq 1 16); do
  d=$work/a/node$node
  mkdir -p "$d"
  door_sys "$node" "Caller $node" >"$d/DOOR.SYS"
  (
    cd "$work/a/door" || exit 1
    mkfifo "$d/line"
    type_line "node $node line" >"$d/line" &
    feeder=$!
    status=0
    DOOR_LOCAL=none "$veltor" "/P$d" "/N$node" <"$d/line" >"$d/out" 2>"$d/err" || status=$?
    kill "$feeder" 2>/dev/null || true
    exit "$status"
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a node's call ended with $?"; done
packets=$(find "$work/a/spool" -maxdepth 1 -name '*.pkt' | wc -l)
[[ $packets == 16 ]] && pass "sixteen stores: sixteen packets" || fail "sixteen stores: $packets packets; $(cat "$work"/a/node*/err)"
leftovers=$(find "$work/a/spool" -maxdepth 1 -name '.*' -type f | wc -l)
[[ $leftovers == 0 ]] && pass "no half-written packet left" || fail "$leftovers temporary files left in the spool"
on_wall=$(wall a | grep -ac 'node [0-9]* line' || true)
[[ $(wall a | wc -l) == 9 && $on_wall == 9 ]] && pass "A's wall: the last nine of the sixteen" || fail "A's wall after sixteen: $(wall a | cat -v)"
hop "A toss of sixteen packets" toss_spool a
for node in $(seq 1 16); do
  [[ $(count "$jdt_a" "Oneliner: node $node line"$'\r') == 1 ]] || fail "node $node's line not once in A's base"
done
left=$(find "$work/a/spool" -maxdepth 1 -type f | wc -l)
[[ $left == 0 ]] && pass "every packet tossed whole" || fail "the tosser left $left file(s) in the spool: $(ls "$work/a/spool")"

echo
echo "hop times (seconds):"
column -t -s $'\t' "$times"
if ((failures > 0)); then
  echo "$failures check(s) failed; logs in $work (KEEP=1 keeps it)"
  exit 1
fi
echo "all checks passed"
