#include "platform/host/lines.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host/arrivals.h"
#include "platform/host/hooks.h"
#include "platform/host/line_backend.h"
#include "platform/host/ops.h"
#include "platform/host/pages.h"
#include "platform/host/signals.h"

namespace {

constexpr int exitWaitMs = 3000;
// Once the program is ending (hostProgramEnding), signals no longer end it:
// a peer that takes nothing for this long is given up rather than holding
// the node forever.
constexpr int endingWaitMs = 10000;
// What a caller sent before hanging up is still the caller's, but for this
// long at most: a hang-up after a long paste must not hold the node while
// every pasted key is read.
constexpr std::int64_t hangupGraceMs = 1000;
// The most one look at a line reads, however fast its bytes come.
constexpr std::size_t readBudget = 4 * lineInputCapacity;

// What a drop file said of a port before it was opened: whether it named
// the line, the descriptor taken (-1: the setting's line stands), and why
// the port can have no line ("" when nothing is wrong).
struct HandOver {
    bool marked = false;
    int fd = -1;
    bool telnetRemoved = false;
    std::string refusal;
    bool utf8 = false;
};

struct alignas(hostPageSize) LineBuffers {
    std::uint8_t in[lineInputCapacity];
    std::uint8_t held[lineHeldCapacity];
};

LineBuffers lineBuffers[lineCount];
TelnetOptions lineTelnetOptions[lineCount];
HostLine lines[lineCount];
std::string settingTexts[lineCount];
HandOver handOvers[lineCount];
int openCount = 0;
int busyDepth = 0;
bool hangupHookAdded = false;
bool outputAbandoned = false;
int registeredFds[2 * lineCount];
int registeredCount = 0;

struct BusyGuard {
    BusyGuard() { ++busyDepth; }
    ~BusyGuard() { --busyDepth; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

bool isSocketFd(int fd) {
    struct stat st{};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The host's clock: a simulated host's, under it.
std::int64_t nowMs() { return hostMilliseconds(); }

// --- Settings -----------------------------------------------------------------

// The setting, with what a drop file handed over in place of its line.
LineSetting settingOf(int port) {
    const HandOver& handOver = handOvers[port];
    const std::string& text = settingTexts[port];
    LineSetting s = lineParseSetting(handOver.fd >= 0 ? "fd:" + std::to_string(handOver.fd) + lineSettingOptions(text) : text);
    s.handedOver = handOver.marked;
    s.telnetRemoved = handOver.telnetRemoved;
    if (handOver.utf8) s.utf8 = true;
    return s;
}

const LineOps& opsOf(LineKind kind) {
    switch (kind) {
    case LineKind::none: return lineNoneOps;
    case LineKind::stdio: return lineStdioOps;
    case LineKind::fd: return lineFdOps;
    case LineKind::tcp: return lineTcpOps;
    case LineKind::listen: return lineListenOps;
    case LineKind::device: return lineSerialOps;
    }
    return lineNoneOps;
}

// Telnet commands are taken out of a line that speaks telnet, and out of a
// line a drop file handed over (often the caller's own telnet connection,
// and dropping them costs nothing on a clean stream), unless it is raw.
// A host that says it took telnet out already (see lineHandOver) gets none.
bool stripsTelnet(const LineSetting& s) { return s.telnet || (s.handedOver && !s.raw && !s.telnetRemoved); }

// The door answers telnet requests on a telnet line of its own; on a line a
// drop file handed over, the host owns the session and its negotiation.
bool negotiatesTelnet(const LineSetting& s) { return s.telnet && !s.handedOver; }

void registerFd(int fd) {
    for (int i = 0; i < registeredCount; ++i) {
        if (registeredFds[i] == fd) return;
    }
    if (registeredCount == 2 * lineCount) return;
    registeredFds[registeredCount++] = fd;
    hostRegisterLineFd(fd);
}

// Registers the descriptors the settings name as the caller's lines, so the
// console never draws on them. Standard input and output count from the
// start when a port names them, or when no port is set at all (a BBS running
// a native door hands it the caller there). A sysop who points one port
// elsewhere (listen:2323, say), or a drop file that hands a port its line,
// keeps the terminal for the local screen: the other ports' default does not
// claim it.
void registerSettingFds() {
    for (int i = 0; i < registeredCount; ++i) hostUnregisterLineFd(registeredFds[i]);
    registeredCount = 0;
    auto isSet = [](int port) { return !settingTexts[port].empty() || handOvers[port].fd >= 0; };
    bool anySet = false;
    for (int port = 0; port < lineCount; ++port) anySet = anySet || isSet(port);
    for (int port = 0; port < lineCount; ++port) {
        if (anySet && !isSet(port)) continue;
        LineSetting s = settingOf(port);
        if (!s.error.empty()) continue;
        if (s.kind == LineKind::stdio) {
            registerFd(0);
            registerFd(1);
        } else if (s.kind == LineKind::fd) {
            long fd = 0;
            if (lineParseNumber(s.target, 0, 1 << 20, fd)) registerFd(static_cast<int>(fd));
        }
    }
    for (const HostLine& line : lines) {
        if (!line.open) continue;
        registerFd(line.readFd);
        registerFd(line.writeFd);
    }
}

// --- Input --------------------------------------------------------------------

void watch(HostLine& line, bool on) {
    if (line.watched == on || line.readFd < 0) return;
    line.watched = on;
    if (on) {
        hostWatchFd(line.readFd);
    } else {
        hostUnwatchFd(line.readFd);
    }
}

void noteHangup(HostLine& line) {
    if (line.hungUp) return;
    ++lineChangeCount;
    hostNoteArrival();
    line.hungUp = true;
    line.hangupMs = nowMs();
}

// Done with: nothing more is read or sent. What was read before still counts
// for the rest of the grace.
void markEnded(HostLine& line) {
    ++lineChangeCount;
    noteHangup(line);
    line.ended = true;
    line.heldStart = line.heldEnd = 0;
    watch(line, false);
}

bool graceOver(const HostLine& line) { return line.hungUp && nowMs() - line.hangupMs >= hangupGraceMs; }

bool buffered(const HostLine& line) { return line.inEnd > line.inStart; }

// The decoder of UTF-8, and the telnet filter that keeps a lone 0xFF, may
// each give one byte more than they were given: a read leaves room for it.
bool telnetMayGrow(const HostLine& line) { return stripsTelnet(line.setting) && line.telnet.loneIacIsData; }
std::size_t inputSpare(const HostLine& line) { return (line.setting.utf8 ? 1u : 0u) + (telnetMayGrow(line) ? 1u : 0u); }

// Telnet commands out and UTF-8 decoded, in place: the bytes were read to
// `to` + inputSpare(line), each filter that may grow writes one byte before
// where its input starts, and what is left is written from `to`.
std::size_t filterInput(HostLine& line, std::uint8_t* to, std::size_t n) {
    std::uint8_t* bytes = to + inputSpare(line);
    if (stripsTelnet(line.setting)) {
        std::uint8_t* filtered = telnetMayGrow(line) ? bytes - 1 : bytes;
        n = telnetFilterInput(line.telnet, bytes, n, filtered);
        bytes = filtered;
    }
    if (line.setting.utf8) n = utf8DecodeToCp437(line.utf8, bytes, n, to);
    return n;
}

bool flushHeld(HostLine& line, LineWait wait);
void sendTelnetAnswers(HostLine& line);

// A line whose buffer is full is not read; a hang-up behind the unread
// bytes is still seen, so that its grace runs.
void lookForHangup(HostLine& line) {
    pollfd p{line.readFd, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) noteHangup(line);
}

// Reads what the descriptor has now. True when some byte arrived or the
// carrier may have gone: either is news for a program about to wait.
bool readInput(HostLine& line) {
    if (!line.open) return false;
    if (line.hungUp && !line.graceEnded && graceOver(line)) {
        // The rest of what the caller sent no longer counts. A modem whose
        // DCD went low may get it back: that line stays open.
        if (!line.dcdLow) markEnded(line);
        line.inStart = line.inEnd = 0;
        line.graceEnded = true;
        hostNoteArrival();
        ++lineChangeCount;
        return true;
    }
    if (line.ended) return false;
    sendTelnetAnswers(line);   // any the door's own output has not taken along
    ++lineChangeCount;
    line.ops->refreshModem(line);
    bool dcd = line.setting.clocal || line.ops->modemLines(line).dcd;
    if (!dcd && !line.dcdLow) {
        line.dcdLow = true;
        noteHangup(line);
    } else if (dcd && line.dcdLow) {
        line.dcdLow = false;
        line.hungUp = false;
        hostNoteArrival();
        line.graceEnded = false;
    }
    bool arrived = false;
    std::size_t budget = readBudget;
    for (;;) {
        if (budget == 0) {
            // A flood (of telnet commands, say, which leave nothing behind)
            // waits for the next look: the door has other work too.
            return arrived;
        }
        if (line.inStart == line.inEnd) line.inStart = line.inEnd = 0;
        if (lineInputCapacity - line.inEnd <= inputSpare(line) && line.inStart > 0) {
            std::memmove(line.in, line.in + line.inStart, line.inEnd - line.inStart);
            line.inEnd -= line.inStart;
            line.inStart = 0;
        }
        std::size_t room = lineInputCapacity - line.inEnd;
        room -= std::min(room, inputSpare(line));
        if (room == 0) {
            // Full: leave the rest in the kernel until the models take some.
            watch(line, false);
            lookForHangup(line);
            return arrived;
        }
        std::uint8_t* to = line.in + line.inEnd;
        std::uint8_t* at = to + inputSpare(line);
        ssize_t n = line.ops->read(line, at, std::min(room, budget));
        if (n > 0) {
            budget -= std::min(budget, static_cast<std::size_t>(n));
            std::size_t kept = filterInput(line, to, static_cast<std::size_t>(n));
            line.inEnd += kept;
            line.buffersUsed = true;
            if (kept > 0) hostNoteArrival();
            arrived = arrived || kept > 0;
            sendTelnetAnswers(line);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return arrived;
        // End of file, EIO of a hung-up terminal, a reset connection.
        markEnded(line);
        return true;
    }
}

// --- Output -------------------------------------------------------------------

void dropHeld(HostLine& line) { line.heldStart = line.heldEnd = 0; }

// The answers to the peer's telnet requests go out between the door's
// batches, never inside one (where they could split a doubled 0xFF): now
// when nothing is held, else in front of the next batch.
void sendTelnetAnswers(HostLine& line) {
    if (!line.telnetOptionsUsed || line.telnetOptions->answerLength == 0 || line.heldStart != line.heldEnd || !line.open || line.ended) return;
    line.heldStart = 0;
    line.heldEnd = telnetOptionsTakeAnswers(*line.telnetOptions, line.held);
    line.buffersUsed = true;
    flushHeld(line, LineWait::noWait);
}

// Waits until the peer may take more, reading meanwhile, so a peer that
// writes while we write does not wait for us while we wait for it. A signal
// is acted on when `actOnSignals` (which may halt); otherwise, at exit, it
// means the end is asked for now, and the output is given up.
void waitToWrite(HostLine& line, int timeoutMs, bool actOnSignals) {
    bool canRead = lineInputCapacity - line.inEnd > inputSpare(line);
    pollfd p[3];
    nfds_t count = 0;
    short writeEvents = POLLOUT;
    if (line.readFd == line.writeFd && canRead) writeEvents |= POLLIN;
    p[count++] = {line.writeFd, writeEvents, 0};
    if (line.readFd != line.writeFd && canRead) p[count++] = {line.readFd, POLLIN, 0};
    nfds_t readAt = count - 1;
    int wakeFd = hostSignalWakeFd();
    nfds_t wakeAt = count;
    if (wakeFd >= 0) p[count++] = {wakeFd, POLLIN, 0};
    int r = hostPollFds(p, count, timeoutMs);
    bool woken = r > 0 && wakeAt < count && (p[wakeAt].revents & POLLIN);
    if (woken && !actOnSignals) {
        // Only an end or a hang-up wakes us: the end is asked for now.
        outputAbandoned = true;
        return;
    }
    if (actOnSignals && (woken || (r < 0 && errno == EINTR))) {
        hostDrainSignalWake();
        BusyGuard busy;
        hostBoundary();
        return;
    }
    if (r > 0 && (p[readAt].revents & (POLLIN | POLLHUP)) && readInput(line) && line.stalledSinceMs)
        line.stalledSinceMs = nowMs();   // a peer that sends is there, reading or not
}

// Hands the held bytes to the peer. With noWait, false while some are held.
bool flushHeld(HostLine& line, LineWait wait) {
    std::int64_t deadline = 0;
    if (wait == LineWait::atExit) {
        deadline = nowMs() + exitWaitMs;
    } else if (wait == LineWait::wait && hostProgramEnding()) {
        deadline = nowMs() + endingWaitMs;
    }
    while (line.heldStart < line.heldEnd) {
        if (!line.open || line.ended) return true;
        const std::uint8_t* data = line.held + line.heldStart;
        std::size_t n = line.heldEnd - line.heldStart;
        ssize_t w = line.ops->write(line, data, n);
        if (w > 0) {
            line.heldStart += static_cast<std::size_t>(w);
            line.stalledSinceMs = 0;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (!(w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            // EPIPE, ECONNRESET, EIO: the peer has gone, and so has the carrier.
            markEnded(line);
            return true;
        }
        if (outputAbandoned) break;
        if (wait == LineWait::noWait) return false;
        int timeout = 250;
        if (deadline) {
            std::int64_t left = deadline - nowMs();
            if (left <= 0) {
                if (wait == LineWait::atExit) return false;
                markEnded(line);    // given up: the caller counts as gone
                return true;
            }
            timeout = static_cast<int>(std::min<std::int64_t>(left, 250));
        }
        if (line.stalledSinceMs == 0) line.stalledSinceMs = nowMs();
        waitToWrite(line, timeout, wait == LineWait::wait);
        // The program's own limits (the caller's time, silence) hold while
        // it waits here too; they may end it.
        if (wait == LineWait::wait && !deadline && !outputAbandoned && line.stalledSinceMs) {
            BusyGuard busy;
            hostRunOutputWaitHooks(nowMs() - line.stalledSinceMs);
        }
    }
    dropHeld(line);
    return true;
}

// One batch into the held buffer, as the peer is to get it.
std::size_t encodeOutput(const HostLine& line, const std::uint8_t* data, std::size_t n, std::uint8_t* to) {
    // UTF-8 never holds 0xFF, so there is nothing for telnet to double then.
    if (line.setting.utf8) return cp437EncodeUtf8(data, n, to);
    if (line.setting.telnet) return telnetEncodeOutput(data, n, to);
    std::memcpy(to, data, n);
    return n;
}

// --- Opening and closing ------------------------------------------------------

bool openLine(int port) {
    HostLine& line = lines[port];
    line.setting = settingOf(port);
    line.ops = &opsOf(line.setting.kind);
    // A handed-over line may be a clean stream after all: a caller's lone
    // 0xFF there is data. A line set to telnet is telnet throughout.
    line.telnet.loneIacIsData = !line.setting.telnet;
    if (!line.setting.error.empty()) {
        line.error = line.setting.error;
        return false;
    }
    return line.ops->open(line);
}

void resetLine(HostLine& line) {
    ++lineChangeCount;
    LineBuffers& buffers = lineBuffers[&line - lines];
    line.in = buffers.in;
    line.held = buffers.held;
    line.ops = &lineNoneOps;
    line.tried = line.open = false;
    line.setting = LineSetting{};
    line.readFd = line.writeFd = -1;
    line.ownsFds = line.writeIsSocket = line.readIsSocket = line.ended = line.watched = false;
    line.hungUp = false;
    line.hangupMs = 0;
    line.dcdLow = false;
    line.graceEnded = false;
    line.deviceModem = LineModemStatus{};
    line.telnet = TelnetInput{};
    line.telnetOptions = &lineTelnetOptions[&line - lines];
    if (line.telnetOptionsUsed) *line.telnetOptions = TelnetOptions{};
    line.telnetOptionsUsed = false;
    line.utf8 = Utf8Input{};
    line.saved[0] = line.saved[1] = SavedFd{};
    line.error.clear();
    line.inStart = line.inEnd = 0;
    line.stalledSinceMs = 0;
    dropHeld(line);
}

void closeLine(HostLine& line) {
    if (line.open) {
        --openCount;
        watch(line, false);
        lineRestoreSaved(line);
        if (line.ownsFds) {
            ::close(line.readFd);
            if (line.writeFd != line.readFd) ::close(line.writeFd);
        }
    }
    resetLine(line);
}

}  // namespace

std::uint32_t lineChangeCount = 0;

HostLine& hostLine(int port) { return lines[port]; }

void linesInit(const std::array<std::string, lineCount>& settings) {
    for (HostLine& line : lines) closeLine(line);
    for (int port = 0; port < lineCount; ++port) {
        settingTexts[port] = settings[static_cast<std::size_t>(port)];
        handOvers[port] = HandOver{};
    }
    outputAbandoned = false;
    registerSettingFds();
}

bool lineHandOver(int port, const LineHandOver& handOver) {
    if (port < 0 || port >= lineCount || lines[port].tried) return false;
    HandOver& record = handOvers[port];
    record = HandOver{};
    record.marked = true;
    record.telnetRemoved = handOver.telnetRemoved;
    int handle = handOver.handle;
    // A descriptor that is not open, or one of the door's own, was never
    // handed over: the setting's line stands, as it does without one.
    bool given = handle >= 0 && fcntl(handle, F_GETFD) >= 0 && !lineFdIsOwn(handle);
    std::string problem = given ? lineStreamProblem(handle, false) : "";
    if (handOver.inPlaceOfStdio) {
        LineSetting setting = lineParseSetting(settingTexts[port]);
        std::string stdioProblem;
        if (setting.error.empty() && setting.kind == LineKind::stdio) {
            for (int fd : {0, 1}) {
                std::string what = lineStreamProblem(fd, true);
                if (!what.empty() && stdioProblem.empty()) {
                    stdioProblem = std::string(fd == 0 ? "standard input" : "standard output") + " is " + what;
                }
            }
        }
        // The caller is on standard input and output where they are a line;
        // where they are none, a host may have named the socket instead.
        if (stdioProblem.empty() || !given || !problem.empty() || !isSocketFd(handle)) {
            record.refusal = stdioProblem;
            given = false;
        }
    } else if (!problem.empty()) {
        record.refusal = "descriptor " + std::to_string(handle) + " is " + problem;
        given = false;
    }
    record.fd = given ? handle : -1;
    registerSettingFds();
    return given;
}

std::string lineHandOverRefusal(int port) {
    return port >= 0 && port < lineCount ? handOvers[port].refusal : "";
}

void lineSpeaksUtf8(int port) {
    if (port >= 0 && port < lineCount && !lines[port].tried) handOvers[port].utf8 = true;
}

bool lineOpen(int port) {
    if (port < 0 || port >= lineCount) return false;
    HostLine& line = lines[port];
    if (line.tried) return line.open;
    line.tried = true;
    if (!openLine(port)) {
        if (line.readFd >= 0 && line.ownsFds) ::close(line.readFd);
        line.readFd = line.writeFd = -1;
        if (!line.error.empty()) {
            // The door only learns that the port has no line; the sysop's
            // log learns why.
            hostWriteLog("veltor: COM" + std::to_string(port + 1) + ": " + line.error);
        }
        return false;
    }
    line.open = true;
    ++openCount;
    ++lineChangeCount;
    // A peer that has gone shows as EPIPE on write, never as a signal.
    signal(SIGPIPE, SIG_IGN);
    registerFd(line.readFd);
    registerFd(line.writeFd);
    watch(line, true);
    if (negotiatesTelnet(line.setting)) {
        // No BBS stands in front: the door opens the negotiation itself.
        line.telnetOptionsUsed = true;
        line.telnet.answers = line.telnetOptions;
        telnetOptionsOffer(*line.telnetOptions);
        sendTelnetAnswers(line);
    }
    if (!hangupHookAdded) {
        hangupHookAdded = true;
        hostAddHangupHook(linesHangup);
    }
    return true;
}

bool lineIsOpen(int port) { return port >= 0 && port < lineCount && lines[port].open; }

bool linesAnyOpen() { return openCount > 0; }

std::string lineError(int port) { return port >= 0 && port < lineCount ? lines[port].error : ""; }

bool lineCarrier(int port) {
    if (!lineIsOpen(port)) return false;
    const HostLine& line = lines[port];
    if (line.setting.clocal) return true;
    if (line.hungUp) return buffered(line) && !graceOver(line);
    return line.ops->modemLines(line).dcd;
}

bool lineHangupGrace(int port) {
    if (!lineIsOpen(port)) return false;
    const HostLine& line = lines[port];
    return line.hungUp && !graceOver(line);
}

LineModemStatus lineModemStatus(int port) {
    LineModemStatus status;
    if (!lineIsOpen(port)) return status;
    const HostLine& line = lines[port];
    status = line.ops->modemLines(line);
    status.dcd = lineCarrier(port);
    return status;
}

std::size_t lineAvailable(int port) {
    return lineIsOpen(port) ? lines[port].inEnd - lines[port].inStart : 0;
}

std::size_t lineReceive(int port, std::uint8_t* to, std::size_t max) {
    if (!lineIsOpen(port)) return 0;
    HostLine& line = lines[port];
    std::size_t n = std::min(max, line.inEnd - line.inStart);
    std::memcpy(to, line.in + line.inStart, n);
    line.inStart += n;
    if (n > 0) ++lineChangeCount;
    if (line.inStart == line.inEnd) line.inStart = line.inEnd = 0;
    if (n > 0 && !line.ended) watch(line, true);
    return n;
}

bool linesPoll() {
    bool arrived = false;
    for (HostLine& line : lines) arrived = readInput(line) || arrived;
    return arrived;
}

bool lineWaitInput(int port, int maxMs) {
    if (!lineIsOpen(port)) return false;
    HostLine& line = lines[port];
    if (buffered(line)) return true;
    if (line.ended) return false;
    if (lineWaitFd(line.readFd, POLLIN, maxMs)) readInput(line);
    return buffered(line);
}

std::size_t lineSend(int port, const std::uint8_t* data, std::size_t n, LineWait wait) {
    if (!lineIsOpen(port)) return n;
    HostLine& line = lines[port];
    std::size_t taken = 0;
    while (taken < n) {
        if (line.ended) return n;       // nobody to send to
        if (!flushHeld(line, wait)) return taken;
        std::size_t chunk = std::min(n - taken, lineBatchSize);
        line.heldStart = 0;
        // Only a line that negotiates has answers; taking none from another
        // would write its options and so keep their page resident.
        line.heldEnd = line.telnetOptionsUsed ? telnetOptionsTakeAnswers(*line.telnetOptions, line.held) : 0;
        line.heldEnd += encodeOutput(line, data + taken, chunk, line.held + line.heldEnd);
        line.buffersUsed = true;
        taken += chunk;
        flushHeld(line, wait);
        if (wait == LineWait::noWait) break;
    }
    return taken;
}

bool lineOutputHeld(int port) {
    return lineIsOpen(port) && lines[port].heldEnd > lines[port].heldStart;
}

void lineDrain(int port, LineWait wait) {
    if (lineIsOpen(port)) flushHeld(lines[port], wait);
}

void linesAbandonOutput() { outputAbandoned = true; }

void lineSetSpeed(int port, long bps) {
    if (lineIsOpen(port) && bps > 0) lines[port].ops->setSpeed(lines[port], bps);
}

void lineSetFrame(int port, int dataBits, char parity, int stopBits) {
    if (lineIsOpen(port)) lines[port].ops->setFrame(lines[port], dataBits, parity, stopBits);
}

void lineSetModemControl(int port, bool dtr, bool rts) {
    if (lineIsOpen(port)) lines[port].ops->setModemControl(lines[port], dtr, rts);
}

// A signal acted on inside a line's wait may end the program there, and its
// exit chain then waits, for the UART's ring to empty say, through the
// models' boundary. Once output is abandoned nothing in a line waits any
// more, and the models may come in.
bool linesBusy() { return busyDepth > 0 && !outputAbandoned; }

bool linesReleaseIdle() {
    bool released = false;
    for (int port = 0; port < lineCount; ++port) {
        HostLine& line = lines[port];
        if (!line.buffersUsed || buffered(line) || line.heldEnd > line.heldStart) continue;
        line.inStart = line.inEnd = 0;
        dropHeld(line);
        hostReleasePages(&lineBuffers[port], sizeof(LineBuffers));
        line.buffersUsed = false;
        released = true;
    }
    return released;
}

void linesRestore() {
    for (HostLine& line : lines) {
        if (line.open) lineRestoreSaved(line);
    }
}

void linesResume() {
    for (HostLine& line : lines) {
        if (line.open) lineSaveAgain(line);
    }
}

bool linesHangup() {
    bool claimed = false;
    pid_t session = getsid(0);
    for (HostLine& line : lines) {
        if (!line.open || line.ended || !isatty(line.readFd)) continue;
        if (tcgetsid(line.readFd) != session) continue;
        readInput(line);    // what came before the hang-up is still the caller's
        markEnded(line);
        claimed = true;
    }
    return claimed;
}

// --- What the kinds of line share -------------------------------------------------

bool lineWaitFd(int fd, short events, int timeoutMs) {
    pollfd p[2] = {{fd, events, 0}, {hostSignalWakeFd(), POLLIN, 0}};
    nfds_t count = p[1].fd >= 0 ? 2 : 1;
    int n = hostPollFds(p, count, timeoutMs);
    // The wake of a signal that arrived before the poll began counts too.
    if ((n < 0 && errno == EINTR) || (n > 0 && count == 2 && (p[1].revents & POLLIN))) {
        hostDrainSignalWake();
        BusyGuard busy;
        hostBoundary();
    }
    return n > 0 && p[0].revents != 0;
}

std::string lineErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

void lineNoModem(HostLine&) {}

LineModemStatus lineStreamModem(const HostLine& line) {
    LineModemStatus status;
    status.cts = status.dsr = !line.ended;
    status.dcd = true;
    return status;
}

void lineNoSpeed(HostLine&, long) {}
void lineNoFrame(HostLine&, int, char, int) {}
void lineNoModemControl(HostLine&, bool, bool) {}
