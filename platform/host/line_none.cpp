// The line of a port set to none: there is none. No FOSSIL answers for the
// port and its UART sees no carrier.
#include "platform/host/line_backend.h"

namespace {

bool openNone(HostLine&) { return false; }

}  // namespace

const LineOps lineNoneOps = {openNone, false, lineNoModem, lineStreamModem, lineNoSpeed, lineNoFrame, lineNoModemControl};
