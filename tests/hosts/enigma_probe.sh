#!/usr/bin/env bash
# A stand-in door that records what the BBS hands a door, for
# tests/hosts/enigma.sh. Started like the door itself:
#
#   enigma_probe.sh OUT DROPDIR MODE PORT
#
# It writes into OUT: the command line, the working directory, the
# environment, the open descriptors and what they are, the terminal settings
# of standard input, and a copy of every file in DROPDIR (the BBS removes its
# drop file after the call). It talks to the caller on standard output, or,
# when PORT is not -1, on a connection to 127.0.0.1:PORT (the BBS's socket
# mode). MODE "done": it says "PROBE DONE" and ends. MODE "wait": it says
# "PROBE WAITING" and waits up to 20 s for a signal, recording which one came
# and when (the caller hangs up meanwhile).
out=$1
drop=$2
mode=$3
port=$4
mkdir -p "$out"
{
    echo "args: $*"
    echo "cwd: $(pwd)"
    echo "pid: $$"
} > "$out/start.txt"
env | sort > "$out/env.txt"
ls -l /proc/$$/fd > "$out/fd.txt" 2>&1
stty -a < /dev/stdin > "$out/stty.txt" 2>&1
tty > "$out/tty.txt" 2>&1
mkdir -p "$out/drop"
cp -p "$drop"/* "$out/drop/" 2>/dev/null
ls -la "$drop" > "$out/drop-listing.txt" 2>&1
if [ "$port" != -1 ]; then
    exec 3<>"/dev/tcp/127.0.0.1/$port" || exit 1
else
    exec 3>&1
fi
if [ "$mode" = wait ]; then
    for sig in HUP TERM INT PIPE; do
        # shellcheck disable=SC2064
        trap "echo $sig \$(date +%s.%N) >> '$out/signals.txt'; exit 0" $sig
    done
    echo "waiting $(date +%s.%N)" > "$out/signals.txt"
    printf 'PROBE WAITING\r\n' >&3
    for _ in $(seq 200); do
        sleep 0.1
    done
    echo "no signal" >> "$out/signals.txt"
    exit 0
fi
printf 'PROBE DONE\r\n' >&3
sleep 0.5
exit 0
