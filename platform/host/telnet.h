// Telnet on a host line, as filters over byte buffers: the commands taken
// out of what the peer sends, and 0xFF doubled in what goes to it. The
// input filter keeps its place in a small state, so that a command split
// between two reads is still taken out whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/telnet_codes.h"

enum class TelnetPhase : std::uint8_t { data, afterCr, iac, option, sub, subIac };

struct TelnetOptions;

struct TelnetInput {
    TelnetPhase phase = TelnetPhase::data;
    std::uint8_t verb = 0;              // the WILL, WONT, DO or DONT whose option comes next
    TelnetOptions* answers = nullptr;   // set: the door negotiates, and the requests go there
    // An IAC followed by a byte below 240, which is no telnet command, is
    // data: a line that may or may not be a telnet connection (one a host
    // handed over) then keeps a caller's lone 0xFF and the byte after it.
    bool loneIacIsData = false;
};

// Takes the commands out of n bytes from the peer: IAC with its option
// (WILL, WONT, DO, DONT), subnegotiation up to IAC SE, any other two-byte
// command; IAC IAC is one 0xFF and CR NUL a bare CR. With `answers` set,
// each WILL, WONT, DO and DONT is handed to the negotiation there. Writes
// what is left to `to` and returns its length: never more than n, except
// that with loneIacIsData an IAC held over from the previous call may come
// out as one byte more (room for n + 1; `to` may be `from` itself when the
// call starts in no command, or one byte before it).
std::size_t telnetFilterInput(TelnetInput& state, const std::uint8_t* from, std::size_t n,
                              std::uint8_t* to);

// Copies n bytes to `to` (room for 2n) with every 0xFF doubled; returns the
// length written.
std::size_t telnetEncodeOutput(const std::uint8_t* from, std::size_t n, std::uint8_t* to);
