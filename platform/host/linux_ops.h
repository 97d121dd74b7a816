// Linux's entries of the table of operations: the steady clock and the
// local time, waits in poll() that wake on the signal pipe, the process's
// environment, the console speaker, the sysop's terminal on /dev/tty, the
// log on standard error, signal handlers at the start of a run. The table in
// use starts as this one.
#pragma once

#include "platform/host/ops.h"

const HostOps& hostLinuxOps();
