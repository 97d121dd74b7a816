#!/usr/bin/env bash
# A door waiting at its prompt for ten seconds on a pty (a local call in a
# scratch copy of the demo BBS): prints the CPU seconds it used there and
# how many times its wait woke up. Goal: under 0.005 s of CPU.
exec "$(dirname "$0")/run.sh" idle "$@"
