// The bytes of the telnet protocol that the filter and the door's side of
// the negotiation both speak: the commands and the options the door knows.
#pragma once

#include <cstdint>

constexpr std::uint8_t telnetIac = 255, telnetSb = 250, telnetSe = 240;
constexpr std::uint8_t telnetWill = 251, telnetWont = 252, telnetDo = 253, telnetDont = 254;
constexpr std::uint8_t telnetBinary = 0, telnetEcho = 1, telnetSga = 3, telnetTtype = 24, telnetNaws = 31;
