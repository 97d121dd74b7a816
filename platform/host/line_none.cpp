// The line of a port set to none: there is none. No FOSSIL answers for the
// port and its UART sees no carrier.
#include <cerrno>

#include "platform/host/line_backend.h"

namespace {

bool openNone(HostLine&) { return false; }

// Never opened, so never read or written.
ssize_t readNone(HostLine&, std::uint8_t*, std::size_t) {
    errno = EBADF;
    return -1;
}

ssize_t writeNone(HostLine&, const std::uint8_t*, std::size_t) {
    errno = EBADF;
    return -1;
}

}  // namespace

const LineOps lineNoneOps = {.open = openNone, .rawTerminal = false, .read = readNone, .write = writeNone};
