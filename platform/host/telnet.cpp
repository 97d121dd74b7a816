#include "platform/host/telnet.h"

#include "platform/host/telnet_options.h"

std::size_t telnetFilterInput(TelnetInput& state, const std::uint8_t* from, std::size_t n,
                              std::uint8_t* to) {
    std::size_t out = 0;
    TelnetPhase phase = state.phase;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = from[i];
        switch (phase) {
        case TelnetPhase::afterCr:
            phase = TelnetPhase::data;
            if (b == 0) break;      // CR NUL is a bare carriage return
            [[fallthrough]];
        case TelnetPhase::data:
            if (b == telnetIac) {
                phase = TelnetPhase::iac;
            } else {
                to[out++] = b;
                if (b == '\r') phase = TelnetPhase::afterCr;
            }
            break;
        case TelnetPhase::iac:
            if (b == telnetIac) {
                to[out++] = b;
                phase = TelnetPhase::data;
            } else if (b >= telnetWill && b <= telnetDont) {
                state.verb = b;
                phase = TelnetPhase::option;
            } else if (b == telnetSb) {
                phase = TelnetPhase::sub;
            } else if (b < telnetSe && state.loneIacIsData) {
                to[out++] = telnetIac;
                to[out++] = b;
                phase = b == '\r' ? TelnetPhase::afterCr : TelnetPhase::data;
            } else {
                phase = TelnetPhase::data;
            }
            break;
        case TelnetPhase::option:
            if (state.answers) telnetOptionsReceive(*state.answers, state.verb, b);
            phase = TelnetPhase::data;
            break;
        case TelnetPhase::sub:
            if (b == telnetIac) phase = TelnetPhase::subIac;
            break;
        case TelnetPhase::subIac:
            // IAC IAC inside is a data byte of the subnegotiation.
            phase = b == telnetSe ? TelnetPhase::data : TelnetPhase::sub;
            break;
        }
    }
    state.phase = phase;
    return out;
}

std::size_t telnetEncodeOutput(const std::uint8_t* from, std::size_t n, std::uint8_t* to) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        to[out++] = from[i];
        if (from[i] == telnetIac) to[out++] = telnetIac;
    }
    return out;
}
