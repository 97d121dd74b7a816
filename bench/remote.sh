#!/usr/bin/env bash
# A remote caller on a socket: the rate at which a 1 MB ANSI header screen
# reaches it through displayFile (FOSSIL and INTERNAL), the time to its first
# byte after the door starts, and the CPU and memory of a door waiting at its
# prompt for ten seconds; each beside `cat` on the same kind of socket.
exec "$(dirname "$0")/run.sh" remote "$@"
