// The host lines behind COM1 to COM4: what the settings DOOR_COM1 ..
// DOOR_COM4 name (stdio, fd:N, tcp:HOST:PORT, listen:PORT, a serial device
// path, none; options ",telnet", ",raw", ",clocal" and ",utf8"), opened when
// the PC models first touch the port. A line keeps the bytes it has read but
// nobody has taken yet and the bytes handed to it that the peer has not
// accepted yet; the device models above it keep their own queues, and count
// the door's own bytes: telnet and UTF-8 are the line's business.
// Ports are numbered 0 (COM1) to 3 (COM4) here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/line_types.h"

// Closes what the lines had open, puts terminals back, and takes the four
// settings (DOOR_COM1 to DOOR_COM4; "" for one that is not set). The
// descriptors that the settings name (stdio, fd:N) are registered as the
// caller's lines at once, so the console never draws on them.
void linesInit(const std::array<std::string, lineCount>& settings);

// A drop file names the port's line before it is first opened.
struct LineHandOver {
    // The descriptor it names (-1: none). It becomes the port's line, as
    // fd:N would, in place of what the setting names, when the door was
    // given it (the door's own descriptors never count) and it is a
    // connected stream socket or a terminal; one that is not open, or is the
    // door's own, leaves the setting's line.
    int handle = -1;
    // The caller is on standard input and output: the descriptor is taken
    // only when the setting's line is stdio and those are no caller's line
    // (/dev/null, a file), and only when it is a connected socket.
    bool inPlaceOfStdio = false;
    // The host took telnet out of the line already: no telnet handling
    // unless the setting says ",telnet".
    bool telnetRemoved = false;
};
// Either way the line counts as handed over: telnet commands are taken out
// of its input (an IAC before a byte that is no command stays, as data), and
// 0xFF goes out as it is, unless the setting's options say ",telnet" (full
// telnet handling) or ",raw" (none). True when the descriptor was taken.
bool lineHandOver(int port, const LineHandOver& handOver);
// Why the port can have no line from the hand-over: what the descriptor is
// ("descriptor 7 is a regular file (/srv/bbs/log)"), or what standard input
// or output is when they were to be the line; "" when nothing is wrong.
std::string lineHandOverRefusal(int port);
// A drop file says the caller's terminal speaks UTF-8: the line takes the
// ",utf8" option when it opens, whatever its setting says.
void lineSpeaksUtf8(int port);

// Opens the port's line on first use; true when the port has one.
bool lineOpen(int port);
bool lineIsOpen(int port);
bool linesAnyOpen();
// Why the line could not be opened ("" when it was, or never tried).
std::string lineError(int port);

// The peer is there: until end of file, EIO, a hang-up or (on a serial line
// without clocal) DCD going low; after that for as long as bytes received
// before it have not been taken, but a second at most.
bool lineCarrier(int port);
// True in the second after the line hung up, while bytes that a model took
// from the line before the hang-up may still keep the carrier.
bool lineHangupGrace(int port);

// The modem lines (line_types.h) of the port.
LineModemStatus lineModemStatus(int port);

// Goes up whenever what lineAvailable, lineCarrier or lineHangupGrace says
// of some line may have changed (a read of the lines, a byte taken, a
// hang-up, the end of its grace, an open or a close), so that a model may
// keep their answers until it moves.
extern std::uint32_t lineChangeCount;

// Received bytes, telnet commands already stripped, UTF-8 already decoded.
std::size_t lineAvailable(int port);
std::size_t lineReceive(int port, std::uint8_t* to, std::size_t max);

// Reads what every open line has for us, without waiting. True when some
// byte arrived or a line's carrier may have gone.
bool linesPoll();
// Waits up to maxMs for a byte on the line (false when none came or the
// carrier is gone).
bool lineWaitInput(int port, int maxMs);

// Output. lineWait blocks until the peer has taken everything (or the
// carrier is gone; once the program is ending, 10 s at most); lineNoWait
// hands over what the peer takes now and keeps at most one batch, refusing
// more (returns 0) while one is still held; lineAtExit waits a few seconds
// at most and never acts on signals. Returns how many of the bytes were
// taken. A batch is at most lineBatchSize bytes (line_types.h).
enum class LineWait { noWait, wait, atExit };
std::size_t lineSend(int port, const std::uint8_t* data, std::size_t n, LineWait wait);
// True while output handed to the line still waits for the peer.
bool lineOutputHeld(int port);
// Hands the held output to the peer: waits as `wait` says.
void lineDrain(int port, LineWait wait);

// The program was told to end (a signal, a hang-up): from now on the lines
// hand the peer what it takes at once and drop the rest; nothing waits.
void linesAbandonOutput();

// What a serial device is told; other lines ignore it.
void lineSetSpeed(int port, long bps);
void lineSetFrame(int port, int dataBits, char parity, int stopBits);
void lineSetModemControl(int port, bool dtr, bool rts);

// True while a line waits inside a blocking call: the boundary hook of the
// models then leaves the lines alone.
bool linesBusy();

// At the end of the program, and while another program runs: terminals
// and descriptor flags as they were. Async-signal-safe.
void linesRestore();
// An idle wait: the buffers of lines that hold nothing are given back.
bool linesReleaseIdle();   // true when something was given back
// Back from the other program: the open lines as the door wants them again.
void linesResume();

// SIGHUP: drops the carrier of a line that is the controlling terminal.
bool linesHangup();
