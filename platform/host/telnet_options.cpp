#include "platform/host/telnet_options.h"

#include <cstring>
#include <initializer_list>

namespace {

bool doorDoes(std::uint8_t option) {
    return option == telnetBinary || option == telnetEcho || option == telnetSga;
}

// TTYPE and NAWS are taken when offered; what the peer then sends of them
// is taken out of the input with every other subnegotiation.
bool peerMayDo(std::uint8_t option) {
    return option == telnetBinary || option == telnetSga || option == telnetTtype || option == telnetNaws;
}

bool roomForAnswer(const TelnetOptions& options) { return options.answerLength + 3 <= telnetAnswerCapacity; }

void answer(TelnetOptions& options, std::uint8_t verb, std::uint8_t option) {
    std::uint8_t* at = options.answers + options.answerLength;
    at[0] = telnetIac;
    at[1] = verb;
    at[2] = option;
    options.answerLength += 3;
}

// One side of an option, after the other party said it wants it on (WILL
// or DO) or off (WONT or DONT). `yes` and `no` are the door's words for
// that side (DO/DONT for the peer's side, WILL/WONT for the door's own).
void settle(TelnetOptions& options, TelnetOptionState& state, bool wantsOn, bool acceptable, std::uint8_t option,
            std::uint8_t yes, std::uint8_t no) {
    if (wantsOn) {
        switch (state) {
        case TelnetOptionState::on: return;   // already so: nothing to say
        case TelnetOptionState::asked: state = TelnetOptionState::on; return;   // the answer to our offer
        case TelnetOptionState::off:
            if (!roomForAnswer(options)) return;
            if (acceptable) state = TelnetOptionState::on;
            answer(options, acceptable ? yes : no, option);
            return;
        }
    }
    switch (state) {
    case TelnetOptionState::off: return;
    case TelnetOptionState::asked: state = TelnetOptionState::off; return;   // our offer refused
    case TelnetOptionState::on:
        // Turning an option off must be agreed to.
        if (!roomForAnswer(options)) return;
        state = TelnetOptionState::off;
        answer(options, no, option);
        return;
    }
}

}  // namespace

void telnetOptionsOffer(TelnetOptions& options) {
    for (std::uint8_t option : {telnetEcho, telnetSga}) {
        if (options.ours[option] != TelnetOptionState::off || !roomForAnswer(options)) continue;
        options.ours[option] = TelnetOptionState::asked;
        answer(options, telnetWill, option);
    }
}

void telnetOptionsReceive(TelnetOptions& options, std::uint8_t verb, std::uint8_t option) {
    switch (verb) {
    case telnetWill:
    case telnetWont:
        settle(options, options.theirs[option], verb == telnetWill, peerMayDo(option), option, telnetDo, telnetDont);
        break;
    case telnetDo:
    case telnetDont:
        settle(options, options.ours[option], verb == telnetDo, doorDoes(option), option, telnetWill, telnetWont);
        break;
    default: break;
    }
}

std::size_t telnetOptionsTakeAnswers(TelnetOptions& options, std::uint8_t* to) {
    std::size_t n = options.answerLength;
    if (n > 0) std::memcpy(to, options.answers, n);
    options.answerLength = 0;
    return n;
}
