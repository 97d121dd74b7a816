// The host interface: what the DOS services and the PC models take from the
// machine under them. They include this header and no other of
// platform/host/; nothing in platform/host/ includes a service or a model,
// and what happens down here (bytes, a hang-up, a signal, a resize) goes up
// as results or through the hooks that the upper layers register.
//
// The operations that a simulated machine gives in its own way are one
// table (ops.h). The rest is the same on every host: hooks and the wait set
// (hooks.h), the local key queue and the decoder of the sysop's keys
// (keyboard.h), the sysop's terminal (terminal.h), the host lines behind
// COM1 to COM4 (lines.h), signals (signals.h) and running another program
// (process.h), and code page 437 beside UTF-8 (cp437.h, utf8.h).
#pragma once

#include "platform/host/arrivals.h"
#include "platform/host/cp437.h"
#include "platform/host/hooks.h"
#include "platform/host/keyboard.h"
#include "platform/host/lines.h"
#include "platform/host/ops.h"
#include "platform/host/pages.h"
#include "platform/host/process.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/host/utf8.h"
