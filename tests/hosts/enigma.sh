#!/usr/bin/env bash
# Real calls to the door under an ENiGMA½ BBS, one for each entry of
# docs/hosts/enigma.md. Not part of .ci/run: it needs ENiGMA's sources and
# takes a few minutes.
#
#   tests/hosts/enigma.sh ENIGMA BUFFERS [WORKDIR]
#
# ENIGMA: a git checkout, a bare git directory or a git URL of ENiGMA½
# (github:NuSkooler/enigma-bbs); BUFFERS: the same for its dependency
# "buffers" (github:NuSkooler/node-buffers), which telnet-socket names by
# its git address only. WORKDIR: a scratch directory outside the source tree
# (default: a new one under /tmp); it is left behind for a look afterwards.
#
# Needs: node 20 or later with npm and the npm registry, git, python3, a C++
# toolchain (for node-pty and better-sqlite3, built from source) and the
# node headers (/usr/include/node, as Debian's nodejs package or the
# official tarball installs them), cmake.
#
# What it does: clones both into WORKDIR, installs ENiGMA's dependencies
# (see install_enigma below for the changes that takes), writes a headless
# configuration with telnet on a free loopback port and two callers, builds
# veltor from this tree (build/rel, Release), makes a door directory per
# entry from demo/, starts the BBS, and calls each entry with a scripted
# telnet client: header, a typed line, VELTOR.dat and VELTOR.ans (written
# with BULLETIN ANSI, so the line's pipe code is an ANSI colour there), back
# at the menu. The entries: stdio with DOOR.SYS and with DORINFO1.DEF, socket with
# DOOR.SYS through env, socket through sh with the door's end line in a
# file, a fixed header, DOOR32.SYS in both modes, and the door's utf8 option
# with the entry's encoding utf8. Then a hang-up in the middle of a call in each I/O
# mode (the door must end within 5 s and the node must be free for the next
# call), two callers at once, and a caller on a UTF-8 terminal. Four probe
# entries record what ENiGMA hands a door (descriptors, environment, drop
# files, signals) under WORKDIR/probe-*. Prints PASS or FAIL per check and
# exits 1 if any failed.
set -uo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 2
fi
enigma_src=$1
buffers_src=$2
work=${3:-$(mktemp -d /tmp/veltor-enigma.XXXXXX)}
top="$(cd "$(dirname "$0")/../.." && pwd)"
here="$top/tests/hosts"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
case "$work/" in "$top"/*) echo "WORKDIR must be outside the source tree" >&2; exit 2 ;; esac

say() { printf '%s\n' "$*"; }
die() { say "enigma.sh: $*" >&2; exit 2; }

for tool in node npm git python3 cmake; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done
node_major=$(node -p 'process.versions.node.split(".")[0]')
[ "$node_major" -ge 20 ] || die "node 20 or later is needed (found $(node --version))"

bbs="$work/enigma-bbs"

install_enigma() {
    # Clones and installs ENiGMA into $bbs. The changes from a plain
    # `npm install`, and why:
    # - the lock file names telnet-socket 0.2.6 and fatfs-volume-driver
    #   0.0.5, which the registry does not have: the lock file goes, and
    #   package.json asks for 0.2.4 and 0.0.4;
    # - telnet-socket depends on "buffers" by its GitHub address: an override
    #   points it at the local clone;
    # - sharp downloads a prebuilt libvips in its install script: scripts
    #   are off, node-pty and better-sqlite3 are rebuilt from source (against
    #   the local node headers), and sharp becomes an empty module (only the
    #   ActivityPub avatars use it);
    # - better-sqlite3 stays at 12 (13 crashes on node 20);
    # - the development tools (husky's "prepare" among them) are left out.
    if [ -f "$bbs/.veltor-installed" ]; then
        say "ENiGMA already installed in $bbs"
        return 0
    fi
    rm -rf "$bbs" "$work/node-buffers"
    git clone -q "$enigma_src" "$bbs" || die "cannot clone $enigma_src"
    git clone -q "$buffers_src" "$work/node-buffers" || die "cannot clone $buffers_src"
    (
        cd "$bbs" || exit 1
        node -e '
            const fs = require("fs");
            const p = JSON.parse(fs.readFileSync("package.json"));
            p.dependencies["telnet-socket"] = "0.2.4";
            p.dependencies["fatfs-volume-driver"] = "0.0.4";
            p.dependencies["better-sqlite3"] = "^12.8.0";
            p.overrides = { buffers: "file:../node-buffers" };
            delete p.devDependencies;
            delete p.scripts.prepare;
            fs.writeFileSync("package.json", JSON.stringify(p, null, 2));
        ' &&
            rm -f package-lock.json &&
            npm install --ignore-scripts --omit=dev --no-audit --no-fund &&
            npm_config_nodedir=${npm_config_nodedir:-/usr} npm rebuild node-pty better-sqlite3 &&
            rm -rf node_modules/sharp && mkdir node_modules/sharp &&
            printf '{"name":"sharp","version":"0.0.0","main":"index.js"}\n' > node_modules/sharp/package.json &&
            printf '%s\n' "module.exports = () => { throw new Error('sharp is not installed'); };" > node_modules/sharp/index.js &&
            node -e 'require("better-sqlite3")(":memory:"); require("node-pty"); require("./core/user.js")'
    ) > "$work/install.log" 2>&1 || { tail -30 "$work/install.log"; die "installing ENiGMA failed (see $work/install.log)"; }
    touch "$bbs/.veltor-installed"
    say "ENiGMA installed in $bbs ($(git -C "$bbs" log -1 --format='%h %cs'))"
}

build_door() {
    (cmake -S "$top" -B "$top/build/rel" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$top/build/rel" -j4 --target veltor) > "$work/build.log" 2>&1 ||
        { tail -30 "$work/build.log"; die "building veltor failed"; }
    veltor="$top/build/rel/veltor"
    say "veltor built: $veltor"
}

make_door_dir() { # DIR BBSTYPE
    rm -rf "$1"
    mkdir -p "$1"
    cp -r "$top/demo/." "$1/"
    # BULLETIN ANSI: ENiGMA shows art as it is, without reading pipe codes.
    printf 'BBSTYPE %s\r\nBBSNAME Veltor Test BBS\r\nMAXTIME 60\r\nBULLETIN ANSI\r\n' "$2" > "$1/VELTOR.CFG"
    : > "$1/DATA/VELTOR.dat"
    rm -f "$1/DATA/VELTOR.ans"
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

install_enigma
build_door

doors="$work/doors"
user=tester
password=veltor-test-pass
port=$(free_port)
drop="$bbs/drop"
probe="$here/enigma_probe.sh"

# The entries: key, menu name, door directory, drop file type, io, BBSTYPE.
entries=(
    "1 veltorDoorSysStdio doorsys-stdio DOOR stdio DOORSYS"
    "2 veltorDorinfoStdio dorinfo-stdio DORINFO stdio RBBS"
    "3 veltorDoorSysSocket doorsys-socket DOOR socket DOORSYS"
)
# DOOR32.SYS in both modes.
entries+=("4 veltorDoor32Stdio door32-stdio DOOR32 stdio DOOR32"
    "5 veltorDoor32Socket door32-socket DOOR32 socket DOOR32")
# With a header argument: that header, always.
entries+=("6 veltorDoorSysHeader2 doorsys-header2 DOOR stdio DOORSYS")
# Socket mode through sh, with the door's end line for the log kept in a
# file (in socket mode its standard error is a terminal nobody reads).
entries+=("8 veltorDoorSysSocketLog doorsys-socket-log DOOR socket DOORSYS")
# The door's UTF-8 option: the door speaks UTF-8 and ENiGMA reads it as
# UTF-8 (the entry's encoding), translating for each caller.
entries+=("7 veltorDoorSysUtf8 doorsys-utf8 DOOR stdio DOORSYS")

door_json() { # key menu dir droptype io
    local args env extra=""
    # No header argument (a header at random), but for doorsys-header2.
    local header=""
    [ "$3" = doorsys-header2 ] && header='"2", '
    if [ "$5" = stdio ]; then
        cmd=$veltor
        args="[$header\"/P{dropFileDir}\", \"/N{node}\"]"
        env='{"DOOR_LOCAL": "none"}'
        if [ "$3" = doorsys-utf8 ]; then
            env='{"DOOR_LOCAL": "none", "DOOR_COM1": "stdio,utf8"}'
            extra=', "encoding": "utf8"'
        fi
    else
        cmd=/usr/bin/env
        args="[\"DOOR_COM1=tcp:127.0.0.1:{srvPort}\", \"DOOR_LOCAL=none\", \"$veltor\", $header\"/P{dropFileDir}\", \"/N{node}\"]"
        env=null
    fi
    if [ "$3" = doorsys-socket-log ]; then
        cmd=/bin/sh
        args="[\"-c\", \"exec /usr/bin/env DOOR_COM1=tcp:127.0.0.1:\$1 DOOR_LOCAL=none $veltor /P\$2 /N\$3 2>>$doors/$3/veltor.log\", \"veltor\", \"{srvPort}\", \"{dropFileDir}\", \"{node}\"]"
    fi
    printf '{"key": "%s", "menu": "%s", "name": "%s", "dropFileType": "%s", "io": "%s", "cmd": "%s", "args": %s, "cwd": "%s", "env": %s%s}' \
        "$1" "$2" "$3" "$4" "$5" "$cmd" "$args" "$doors/$3" "$env" "$extra"
}

rm -rf "$doors" "$work"/probe-*
mkdir -p "$doors"
spec_doors=""
for e in "${entries[@]}"; do
    read -r key menu dir droptype io bbstype <<< "$e"
    make_door_dir "$doors/$dir" "$bbstype"
    spec_doors+="$(door_json "$key" "$menu" "$dir" "$droptype" "$io"),"
done
# The probes: P1 stdio with DOOR32.SYS, P2 socket with DOOR.SYS and P5 socket
# with DOOR32.SYS; P3 (stdio, DORINFO) and P4 (socket, DOOR.SYS) wait for the
# hang-up.
probe_json() { # key menu droptype io mode
    local p=-1
    [ "$4" = socket ] && p='{srvPort}'
    printf '{"key": "%s", "menu": "%s", "name": "%s", "dropFileType": "%s", "io": "%s", "cmd": "%s", "args": ["%s", "{dropFileDir}", "%s", "%s"], "cwd": "%s", "env": null}' \
        "$1" "$2" "$2" "$3" "$4" "$probe" "$work/probe-$2" "$5" "$p" "$doors"
}
spec_doors+="$(probe_json P1 probeStdio DOOR32 stdio done),"
spec_doors+="$(probe_json P2 probeSocket DOOR socket done),"
spec_doors+="$(probe_json P5 probeDoor32Socket DOOR32 socket done),"
# The door's last words, which must stand two seconds before ENiGMA clears
# the screen: an error (stdio, no /P, so no drop file is found) and the
# inactivity line (socket mode, INACTIVITY 2).
make_door_dir "$doors/lastwords-error" DOORSYS
make_door_dir "$doors/lastwords-idle" DOORSYS
printf 'INACTIVITY 2\r\n' >> "$doors/lastwords-idle/VELTOR.CFG"
spec_doors+="$(printf '{"key": "L1", "menu": "veltorLastWordsError", "name": "lastwords-error", "dropFileType": "DOOR", "io": "stdio", "cmd": "%s", "args": ["/N{node}"], "cwd": "%s", "env": {"DOOR_LOCAL": "none"}}' "$veltor" "$doors/lastwords-error"),"
spec_doors+="$(door_json L2 veltorLastWordsIdle lastwords-idle DOOR socket),"
spec_doors+="$(probe_json P3 probeStdioHangup DORINFO stdio wait),"
spec_doors+="$(probe_json P4 probeSocketHangup DOOR socket wait)"

cat > "$work/spec.json" <<EOF
{"enigmaDir": "$bbs", "telnetPort": $port,
 "users": [{"name": "$user", "realName": "Test Caller", "password": "$password"},
           {"name": "${user}2", "realName": "Second Caller", "password": "$password"}],
 "doors": [$spec_doors]}
EOF
rm -rf "$bbs/db" "$bbs/logs" "$bbs/config/menus" "$drop"
node "$here/enigma_setup.js" "$work/spec.json" > "$work/setup.log" 2>&1 ||
    { cat "$work/setup.log"; die "configuring ENiGMA failed"; }
say "ENiGMA configured: telnet on 127.0.0.1:$port, caller $user"

(cd "$bbs" && exec node main.js) > "$work/enigma.out" 2>&1 &
bbs_pid=$!
stop_bbs() {
    if kill -0 "$bbs_pid" 2>/dev/null; then
        kill -INT "$bbs_pid"
        for _ in $(seq 50); do kill -0 "$bbs_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$bbs_pid" 2>/dev/null
    fi
}
trap stop_bbs EXIT
for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    kill -0 "$bbs_pid" 2>/dev/null || { cat "$work/enigma.out"; die "ENiGMA did not start"; }
    sleep 0.3
done
say "ENiGMA running (pid $bbs_pid)"
# Its own descriptors, to tell them from what it opens for a door.
ls -l "/proc/$bbs_pid/fd" > "$work/enigma-fds.txt" 2>&1
log="$bbs/logs/enigma-bbs.log"

failed=0
result() { # NAME OK DETAIL
    if [ "$2" = 1 ]; then say "PASS $1"; else say "FAIL $1: $3"; failed=1; fi
}

door_pids() { # the veltor processes running now
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/exe" 2>/dev/null)" = "$veltor" ] && echo "${p#/proc/}"
    done
}

# The arguments ENiGMA started the last door with, and how it ended, from
# its log.
last_door_args() {
    grep '"Executing external door' "$log" | tail -1 |
        python3 -c 'import json, sys; t = sys.stdin.read(); print(" ".join(json.loads(t)["args"]) if t else "?")'
}
last_door_exit() {
    grep '"msg":"Door exited"' "$log" | tail -1 |
        python3 -c 'import json, sys; t = sys.stdin.read(); e = json.loads(t) if t else {}; print("exit code", e.get("exitCode"), "and signal", e.get("signal"))'
}

call_entry() { # key dir
    local key=$1 dir=$2 line ok=1 why=""
    line="Hello from ENiGMA, entry $dir |12!"
    # Any of the demo's headers; VELTOR.2 for doorsys-header2.
    local header="wall of oneliners|your mark|V E L T O R"
    [ "$dir" = doorsys-header2 ] && header="your mark"
    if ! python3 "$here/telnet_caller.py" "$port" "$user" "$password" "$key" "$line" \
        --header "$header" --log "$work/call-$dir.log" > "$work/call-$dir.txt" 2>&1; then
        ok=0
        why="$(tail -1 "$work/call-$dir.txt")"
    fi
    sleep 0.5
    if [ $ok = 1 ] && ! grep -qF "$line" "$doors/$dir/DATA/VELTOR.dat"; then
        ok=0; why="the line is not in VELTOR.dat"
    fi
    if [ $ok = 1 ] && ! grep -qF "Hello from ENiGMA, entry $dir" "$doors/$dir/DATA/VELTOR.ans" 2>/dev/null; then
        ok=0; why="the line is not in VELTOR.ans"
    fi
    if [ $ok = 1 ] && ! grep -qF "$(printf 'entry %s \033[1;31m!\033[0m' "$dir")" "$doors/$dir/DATA/VELTOR.ans"; then
        ok=0; why="the line's |12 is not an ANSI colour in VELTOR.ans"
    fi
    if [ $ok = 1 ] && [ "$dir" = doorsys-socket-log ]; then
        say "  the door's log: $(tail -1 "$doors/$dir/veltor.log" 2>/dev/null)"
        tail -1 "$doors/$dir/veltor.log" 2>/dev/null | grep -q "^veltor: node 1: stored a oneliner" ||
            { ok=0; why="no end line in the door's log"; }
    fi
    say "  door started as: $(last_door_args)"
    say "  door ended with $(last_door_exit)"
    result "$dir" $ok "$why"
}

exits_logged() { grep -c '"msg":"Door exited"' "$log"; }

# How long the door took to end after ENiGMA saw the caller hang up, from
# its log.
hangup_delay() {
    grep -E '"msg":"(User has disconnected; Killing door process.|Door exited)"' "$log" | tail -2 |
        python3 -c '
import json, sys
from datetime import datetime
e = [json.loads(l) for l in sys.stdin]
t = [datetime.fromisoformat(x["time"].replace("Z", "+00:00")) for x in e]
if len(e) == 2 and e[0]["msg"].startswith("User has") and e[1]["msg"] == "Door exited":
    print(f"{(t[1] - t[0]).total_seconds() * 1000:.0f} ms after ENiGMA saw the hang-up")
else:
    print("at an unknown time (no hang-up seen by ENiGMA before the end)")'
}

hangup_entry() { # key dir
    local key=$1 dir=$2 ok=1 why="" before
    before=$(exits_logged)
    if ! python3 "$here/telnet_caller.py" "$port" "$user" "$password" "$key" "unused" --hangup \
        --log "$work/hangup-$dir.log" > "$work/hangup-$dir.txt" 2>&1; then
        ok=0
        why="$(tail -1 "$work/hangup-$dir.txt")"
    fi
    for _ in $(seq 50); do
        [ "$(exits_logged)" -gt "$before" ] && [ -z "$(door_pids)" ] && break
        sleep 0.1
    done
    if [ -n "$(door_pids)" ]; then
        ok=0; why="the door still runs 5 s after the hang-up (pids $(door_pids))"
    elif [ "$(exits_logged)" -le "$before" ]; then
        ok=0; why="ENiGMA logged no end of the door"
    fi
    say "  door ended $(hangup_delay), with $(last_door_exit)"
    [ -s "$doors/$dir/DATA/VELTOR.dat" ] && { ok=0; why="a line was stored"; }
    result "hang-up $dir" $ok "$why"
}

# Every entry once, then a hang-up in each I/O mode; each hang-up is followed
# by a call to the same entry, which must get node 1 again.
for e in "${entries[@]}"; do
    read -r key menu dir _ <<< "$e"
    call_entry "$key" "$dir"
done
for e in "${entries[@]}"; do
    read -r key menu dir _ <<< "$e"
    case "$dir" in doorsys-stdio | doorsys-socket) ;; *) continue ;; esac
    : > "$doors/$dir/DATA/VELTOR.dat"
    hangup_entry "$key" "$dir"
    call_entry "$key" "$dir"
    case "$(last_door_args)" in
    *"/N1"*) result "node free after the hang-up ($dir)" 1 "" ;;
    *) result "node free after the hang-up ($dir)" 0 "the next call got $(last_door_args)" ;;
    esac
done

# Two callers at once on the same entry: nodes 1 and 2, both lines kept.
two_callers() {
    local dir=doorsys-stdio ok=1 why="" a b
    : > "$doors/$dir/DATA/VELTOR.dat"
    python3 "$here/telnet_caller.py" "$port" "$user" "$password" 1 "First of two callers" \
        > "$work/two-a.txt" 2>&1 &
    a=$!
    python3 "$here/telnet_caller.py" "$port" "${user}2" "$password" 1 "Second of two callers" \
        > "$work/two-b.txt" 2>&1 &
    b=$!
    wait $a || { ok=0; why="first caller: $(tail -1 "$work/two-a.txt")"; }
    wait $b || { ok=0; why="second caller: $(tail -1 "$work/two-b.txt")"; }
    sleep 0.5
    for l in "First of two callers" "Second of two callers"; do
        grep -qF "$l" "$doors/$dir/DATA/VELTOR.dat" || { ok=0; why="\"$l\" is not in VELTOR.dat"; }
    done
    local nodes
    nodes=$(grep '"Executing external door' "$log" | tail -2 |
        python3 -c 'import json, sys; print(" ".join(sorted(a for l in sys.stdin for a in json.loads(l)["args"] if a.startswith("/N"))))')
    say "  the two doors were started with $nodes"
    [ "$nodes" = "/N1 /N2" ] || { ok=0; why="the nodes were $nodes"; }
    result "two callers at once ($dir)" $ok "$why"
}
two_callers

# A caller whose terminal speaks UTF-8 ("xterm"): ENiGMA translates the
# door's CP437 output for it; what it types reaches the door as it was typed.
utf8_caller() { # key dir stored
    local key=$1 dir=$2 ok=1 why="" line="Caf\u00e9 \u00bd from a UTF-8 caller"
    line=$(printf "$line")
    : > "$doors/$dir/DATA/VELTOR.dat"
    python3 "$here/telnet_caller.py" "$port" "$user" "$password" "$key" "$line" --utf8 \
        --log "$work/call-utf8-$dir.log" > "$work/call-utf8-$dir.txt" 2>&1 ||
        { ok=0; why="$(tail -1 "$work/call-utf8-$dir.txt")"; }
    local stored
    stored=$(python3 -c 'import sys; print(repr(open(sys.argv[1], "rb").read()))' "$doors/$dir/DATA/VELTOR.dat")
    say "  stored: $stored"
    if [ $ok = 1 ] && [ -n "$3" ] && [[ "$stored" != *"$3"* ]]; then
        ok=0; why="expected $3 in VELTOR.dat"
    fi
    result "UTF-8 caller ($dir)" $ok "$why"
}
# Without the option, the caller's UTF-8 is stored as it came.
utf8_caller 1 doorsys-stdio ""
# With it, as CP437 (0x82 and 0xAB).
utf8_caller 7 doorsys-utf8 'Caf\x82 \xab'

last_words() { # key dir text
    local ok=1 why=""
    python3 "$here/telnet_caller.py" "$port" "$user" "$password" "$1" x --last-words "$3" \
        --log "$work/lastwords-$2.log" > "$work/lastwords-$2.txt" 2>&1 ||
        { ok=0; why="$(tail -1 "$work/lastwords-$2.txt")"; }
    say "  $(grep 'stood' "$work/lastwords-$2.txt")"
    result "last words stay ($2)" $ok "$why"
}
last_words L1 lastwords-error "ERROR: Can't read system file DOOR.SYS"
last_words L2 lastwords-idle "Inactive too long, back to BBS"

# The probes: what ENiGMA hands a door.
for p in "P1 probeStdio" "P2 probeSocket" "P5 probeDoor32Socket"; do
    read -r key name <<< "$p"
    python3 "$here/telnet_caller.py" "$port" "$user" "$password" "$key" x --probe \
        > "$work/$name.txt" 2>&1 || say "  probe $name: $(tail -1 "$work/$name.txt")"
done
for p in "P3 probeStdioHangup" "P4 probeSocketHangup"; do
    read -r key name <<< "$p"
    python3 "$here/telnet_caller.py" "$port" "$user" "$password" "$key" x --probe --hangup \
        > "$work/$name.txt" 2>&1 || say "  probe $name: $(tail -1 "$work/$name.txt")"
    sleep 2
done
for d in "$work"/probe-*; do
    [ -d "$d" ] || continue
    say "  ${d##*/probe-}: $(sed -n 's/^cwd: /cwd /p' "$d/start.txt"); descriptors" \
        "$(awk 'NR > 1 { printf "%s%s -> %s", sep, $9, $11; sep = ", " }' "$d/fd.txt")"
    for f in "$d"/drop/*; do
        [ -f "$f" ] || continue
        say "    drop file ${f##*/}: $(wc -l < "$f") lines, $(grep -c $'\r$' "$f") ending in CR LF"
        case "${f##*/}" in
        [Dd][Oo][Oo][Rr]32.[Ss][Yy][Ss])
            say "      comm type $(sed -n '1s/\r$//p' "$f"), handle $(sed -n '2s/\r$//p' "$f")" ;;
        esac
    done
    if [ -f "$d/signals.txt" ]; then
        say "    after the hang-up: $(awk 'NR == 1 { t = $2 } NR == 2 { if ($1 == "no") print "no signal in 20 s"; else printf "%s %.0f ms after the probe was ready\n", $1, ($2 - t) * 1000 }' "$d/signals.txt")"
    fi
done
say "What ENiGMA handed the probes is under $work/probe-*"

stop_bbs
trap - EXIT
if [ $failed = 0 ]; then say "ENiGMA: all entries PASS"; else say "ENiGMA: some entries FAILED"; fi
say "Work directory: $work"
exit $failed
