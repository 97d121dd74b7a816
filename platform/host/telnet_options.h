// The door's side of telnet option negotiation, on a telnet line it serves
// itself (no BBS stands in front to have done it). The door does BINARY,
// SGA and ECHO itself and lets the peer do BINARY, SGA, TTYPE and NAWS;
// every other option is refused. Each side of each option keeps its state,
// so that a request that changes nothing gets no answer and two sides never
// answer each other's answers for ever.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/telnet_codes.h"

enum class TelnetOptionState : std::uint8_t {
    off,
    on,
    asked,   // the door asked for it on and waits for the answer
};

// Room for the answers to one full read of requests (each request of three
// bytes gets at most one answer of three); further answers are not stored
// until it is taken.
constexpr std::size_t telnetAnswerCapacity = 4096;

struct TelnetOptions {
    TelnetOptionState ours[256] = {};     // what the door does (its WILL/WONT)
    TelnetOptionState theirs[256] = {};   // what the peer does (its WILL/WONT)
    std::uint8_t answers[telnetAnswerCapacity] = {};
    std::size_t answerLength = 0;
};

// The door's opening: it offers to echo (the kit echoes what the caller
// types) and to send characters as they come, WILL ECHO and WILL SGA.
void telnetOptionsOffer(TelnetOptions& options);

// One request from the peer: `verb` is WILL, WONT, DO or DONT. The answer,
// when one is due, is added to the answers.
void telnetOptionsReceive(TelnetOptions& options, std::uint8_t verb, std::uint8_t option);

// Copies the answers not yet taken to `to` (room for answerLength) and
// forgets them; returns how many bytes.
std::size_t telnetOptionsTakeAnswers(TelnetOptions& options, std::uint8_t* to);
