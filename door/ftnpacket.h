// FTN addresses and mail packets: the packet the door writes for each
// stored line (a Type 2+ packet of one echomail message), and the reader of
// packets a tosser hands to the door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/ftnmessage.h"

struct FtnAddress {
    int zone = 0, net = 0, node = 0, point = 0;
};
// "21:1/101" or "21:1/101.1", a "@domain" after it ignored; each number
// 0 to 65535 (zone and net at least 1).
bool ftnParseAddress(std::string_view text, FtnAddress& address);
// "21:1/101", with ".1" for a point.
std::string ftnAddressText(const FtnAddress& address);

struct FtnDateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // month 1-12
};
// "DD Mon YY  HH:MM:SS", the 19 characters of a packed message's date.
std::string ftnDateText(const FtnDateTime& when);
// A UTC offset for the TZUTC kludge: "0100", "-0500".
std::string ftnTzutcText(int minutesEast);
// "<address> <8 hex digits>".
std::string ftnMsgid(const FtnAddress& address, std::uint32_t serial);

constexpr std::size_t ftnToFromLimit = 35;
constexpr std::size_t ftnSubjectLimit = 71;
constexpr std::size_t ftnOriginLineLimit = 79;

// One oneliner posted as echomail.
struct FtnPost {
    FtnAddress from;      // this board
    FtnAddress to;        // the tosser that takes the packet
    std::string password; // the packet's, at most 8 bytes
    std::string area;
    std::string author;   // the caller's name, From and "Author:"
    std::string board;    // "Source:" and the Origin line
    std::string text;     // the line as stored
    std::string msgid;
    std::string programId;
    int utcOffsetMinutes = 0;
    FtnDateTime when;     // local time
};

// The text of the message: AREA, the kludges, the body, tear and Origin
// lines, each ended by CR.
std::string ftnPostText(const FtnPost& post);
// The whole packet: its 58-byte header, the message, the two closing zeros.
std::string ftnPacketBytes(const FtnPost& post);

// A packet read: who sent it to whom and its messages in order.
struct FtnPacket {
    FtnAddress from, to;
    std::string password;
    std::vector<FtnMessage> messages;
};
// False with the reason for a packet that is not whole and sound; the
// messages before the fault are not kept, as a tosser keeps none of them.
bool ftnParsePacket(std::string_view bytes, FtnPacket& packet, std::string& why);
