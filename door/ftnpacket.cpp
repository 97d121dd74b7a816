/*
 * Turns one post into the bytes of a mail packet and reads packets back into messages. Writing
 * runs from ftnPacketBytes, which lays out the header and the message header by position and takes
 * the body from ftnPostText. Reading runs through ftnParsePacket, which checks sizes before it
 * picks words out by offset and then walks the messages with one moving position. Both directions
 * share the same fixed layout, so a change to a field's place or width on one side has to be made
 * on the other too.
 */
#include "door/ftnpacket.h"

#include "door/asciitext.h"

namespace {

constexpr std::size_t headerSize = 58;
// Seven 16-bit words stand before a message's strings: type, two nodes, two nets, attribute and
// cost.
constexpr std::size_t messageHeaderSize = 14;
constexpr std::uint16_t capabilityType2Plus = 0x0001;
constexpr std::uint8_t productCodeNone = 0xFE;   // no product code assigned

// Low byte first, whatever the machine's own order. Bits above the sixteenth are dropped, so a
// larger number wraps.
void putWord(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The caller must know that at + 1 is inside the bytes; nothing is checked here. The casts through
// uint8_t keep a byte of 0x80 or more from being widened as a negative char.
unsigned wordAt(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at])) |
           static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

std::string twoDigits(int value) {
    std::string s;
    s += static_cast<char>('0' + (value / 10) % 10);
    s += static_cast<char>('0' + value % 10);
    return s;
}

// What a NUL-terminated field may hold: no NUL, no line end, at most `limit`.
std::string field(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() == limit) break;
        if (c != '\0' && c != '\r' && c != '\n') out += c;
    }
    return out;
}

// The upper bound is what a packet's 16-bit word can hold.
bool parseNumber(std::string_view text, int& value, int least) {
    return asciiDigitsValue(text, 5, value) && value >= least && value <= 65535;
}

// A NUL-terminated field of at most `limit` bytes before its NUL.
bool takeString(std::string_view bytes, std::size_t& at, std::size_t limit, std::string& out) {
    std::size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos || end - at > limit) return false;
    out = std::string(bytes.substr(at, end - at));
    at = end + 1;
    return true;
}

}  // namespace

// "21:1/101.1@net" loses its domain first, then splits at the colon, slash and dot into 21, 1, 101
// and 1. The caller's address is written only once every part has parsed, so a failure leaves it
// unchanged.
bool ftnParseAddress(std::string_view text, FtnAddress& address) {
    std::size_t at = text.find('@');
    if (at != std::string_view::npos) text = text.substr(0, at);
    std::size_t colon = text.find(':'), slash = text.find('/'), dot = text.find('.');
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return false;
    // A dot before the slash would put the node's end before its start, and the unsigned length
    // taken below would wrap.
    if (dot != std::string_view::npos && dot < slash) return false;
    FtnAddress a;
    if (!parseNumber(text.substr(0, colon), a.zone, 1) || !parseNumber(text.substr(colon + 1, slash - colon - 1), a.net, 1))
        return false;
    std::size_t nodeEnd = dot == std::string_view::npos ? text.size() : dot;
    if (!parseNumber(text.substr(slash + 1, nodeEnd - slash - 1), a.node, 0)) return false;
    if (dot != std::string_view::npos && !parseNumber(text.substr(dot + 1), a.point, 0)) return false;
    address = a;
    return true;
}

std::string ftnAddressText(const FtnAddress& a) {
    std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
    if (a.point != 0) {
        s += '.';
        s += std::to_string(a.point);
    }
    return s;
}

std::string ftnDateText(const FtnDateTime& when) {
    // A month out of range becomes January, so the index stays inside the table of names.
    int month = when.month >= 1 && when.month <= 12 ? when.month : 1;
    return twoDigits(when.day) + " " + std::string(ftnMonthNames[static_cast<std::size_t>(month - 1)]) + " " +
           twoDigits(when.year % 100) + "  " + twoDigits(when.hour) + ":" + twoDigits(when.minute) + ":" +
           twoDigits(when.second);
}

std::string ftnTzutcText(int minutesEast) {
    // The sign is taken off before dividing, so the digits come from a positive number: -330 gives
    // "-0530". An offset east has no plus sign.
    std::string sign = minutesEast < 0 ? "-" : "";
    int m = minutesEast < 0 ? -minutesEast : minutesEast;
    return sign + twoDigits(m / 60 % 100) + twoDigits(m % 60);
}

std::string ftnMsgid(const FtnAddress& address, std::uint32_t serial) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The highest four bits come first and leading zeros stay, so 0x1a2b gives "00001a2b".
    for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(serial >> shift) & 0xF];
    return ftnAddressText(address) + " " + hex;
}

std::string ftnPostText(const FtnPost& post) {
    std::string t;
    // Each line passes through field, so a CR or NUL inside a name or a oneliner can't start a
    // line of its own or end the message early. The label counts toward the 4096 bytes.
    auto line = [&t](std::string_view text) {
        t += field(text, 4096);
        t += '\r';
    };
    line("AREA:" + post.area);
    line("\x01MSGID: " + post.msgid);
    line("\x01PID: " + post.programId);
    line("\x01TZUTC: " + ftnTzutcText(post.utcOffsetMinutes));
    // The literal is split because C is a hex digit: unsplit, the escape would run on and swallow
    // it.
    line("\x01" "CHRS: CP437 2");
    line("Author: " + post.author);
    line("Source: " + post.board);
    line("Oneliner: " + post.text);
    line("");
    line("--- " + post.programId);
    std::string address = " (" + ftnAddressText(post.from) + ")";
    std::string origin = " * Origin: ";
    // The board's name gives way so that the address still fits whole. For 21:1/101 the prefix and
    // the bracketed address take 11 bytes each, leaving 57 of the 79. The comparison comes first
    // because the unsigned subtraction would wrap for a long address.
    std::size_t room = ftnOriginLineLimit > origin.size() + address.size() ? ftnOriginLineLimit - origin.size() - address.size() : 0;
    line(origin + field(post.board, room) + address);
    return t;
}

// The order of the appends is the format: each one's offset follows from the sizes before it, and
// ftnParsePacket reads by those offsets.
std::string ftnPacketBytes(const FtnPost& post) {
    const FtnAddress& o = post.from;
    const FtnAddress& d = post.to;
    const FtnDateTime& w = post.when;
    std::string p;
    putWord(p, static_cast<unsigned>(o.node));
    putWord(p, static_cast<unsigned>(d.node));
    putWord(p, static_cast<unsigned>(w.year));
    putWord(p, static_cast<unsigned>(w.month - 1));   // 0 to 11 in a packet
    putWord(p, static_cast<unsigned>(w.day));
    putWord(p, static_cast<unsigned>(w.hour));
    putWord(p, static_cast<unsigned>(w.minute));
    putWord(p, static_cast<unsigned>(w.second));
    putWord(p, 0);                                     // baud
    putWord(p, 2);                                     // packet type
    // A point sends with net -1 and its net in auxNet.
    putWord(p, o.point != 0 ? 0xFFFFu : static_cast<unsigned>(o.net));
    putWord(p, static_cast<unsigned>(d.net));
    p += static_cast<char>(productCodeNone);
    p += '\0';                                         // revision, major
    std::string password = field(post.password, 8);
    // Padded with NULs to exactly 8 bytes; a shorter field would shift everything after it.
    password.resize(8, '\0');
    p += password;
    putWord(p, static_cast<unsigned>(o.zone));         // the older zone fields
    putWord(p, static_cast<unsigned>(d.zone));
    putWord(p, o.point != 0 ? static_cast<unsigned>(o.net) : 0u);
    p += static_cast<char>(capabilityType2Plus >> 8);  // the capability word's copy, bytes swapped
    p += static_cast<char>(capabilityType2Plus & 0xFF);
    p += '\0';                                         // product code, high
    p += '\1';                                         // revision, minor
    putWord(p, capabilityType2Plus);
    putWord(p, static_cast<unsigned>(o.zone));
    putWord(p, static_cast<unsigned>(d.zone));
    putWord(p, static_cast<unsigned>(o.point));
    putWord(p, static_cast<unsigned>(d.point));
    p.append(4, '\0');                                 // product data

    // The packed message starts here with its own type word. Its net is the real one even for a
    // point, unlike the packet header's.
    putWord(p, 2);
    putWord(p, static_cast<unsigned>(o.node));
    putWord(p, static_cast<unsigned>(d.node));
    putWord(p, static_cast<unsigned>(o.net));
    putWord(p, static_cast<unsigned>(d.net));
    putWord(p, 0);                                     // attribute
    putWord(p, 0);                                     // cost
    p += ftnDateText(w);
    // Each string ends at its NUL and has no stored length, so the order of date, To, From and
    // Subject is what tells them apart.
    p += '\0';
    p += field(ftnOnelinerTo, ftnToFromLimit);
    p += '\0';
    p += field(post.author, ftnToFromLimit);
    p += '\0';
    p += field(ftnOnelinerSubject, ftnSubjectLimit);
    p += '\0';
    p += ftnPostText(post);
    p += '\0';
    // This zero stands where the next message's type would be, which is how the reader knows the
    // packet is complete.
    putWord(p, 0);                                     // no more messages
    return p;
}

bool ftnParsePacket(std::string_view bytes, FtnPacket& packet, std::string& why) {
    packet = FtnPacket{};
    if (bytes.size() < headerSize) {
        why = "shorter than a packet header";
        return false;
    }
    // The size check above covers every fixed offset read from here to the password.
    if (wordAt(bytes, 18) != 2) {
        why = "not a type 2 packet";
        return false;
    }
    FtnAddress& from = packet.from;
    FtnAddress& to = packet.to;
    from.node = static_cast<int>(wordAt(bytes, 0));
    to.node = static_cast<int>(wordAt(bytes, 2));
    from.net = static_cast<int>(wordAt(bytes, 20));
    to.net = static_cast<int>(wordAt(bytes, 22));
    from.zone = static_cast<int>(wordAt(bytes, 34));
    to.zone = static_cast<int>(wordAt(bytes, 36));
    unsigned capability = wordAt(bytes, 44);
    unsigned copy = static_cast<unsigned>(static_cast<std::uint8_t>(bytes[40])) << 8 | static_cast<std::uint8_t>(bytes[41]);
    // The extended fields are believed only when the capability word matches its byte-swapped copy
    // and has the low bit set. The writer's 0x0001 lies as 01 00 at offset 44 and as 00 01 at
    // offset 40. Otherwise the older zone fields stand and the points stay 0.
    if (capability == copy && (capability & capabilityType2Plus) != 0) {
        from.zone = static_cast<int>(wordAt(bytes, 46));
        to.zone = static_cast<int>(wordAt(bytes, 48));
        from.point = static_cast<int>(wordAt(bytes, 50));
        to.point = static_cast<int>(wordAt(bytes, 52));
        // Undoes what the writer does for a point: the net of 0xFFFF is replaced by the one at
        // offset 38. The point must have been read first.
        if (from.net == 0xFFFF && from.point != 0) from.net = static_cast<int>(wordAt(bytes, 38));
    }
    std::string_view password = bytes.substr(26, 8);
    // A password that fills all 8 bytes has no NUL, and the whole field is then taken.
    packet.password = std::string(password.substr(0, password.find('\0')));

    std::size_t at = headerSize;
    for (int number = 1;; ++number) {
        if (at + 2 > bytes.size()) {
            why = "cut short (no end mark)";
            return false;
        }
        unsigned type = wordAt(bytes, at);
        // A zero type is the one successful way out; bytes after it are not looked at.
        if (type == 0) return true;
        std::string place = "message " + std::to_string(number);
        if (type != 2 || at + messageHeaderSize > bytes.size()) {
            why = place + ": not a packed message";
            return false;
        }
        // The nodes, nets, attribute and cost of the message are passed over unread.
        at += messageHeaderSize;
        FtnMessage m;
        // Each call starts where the one before it stopped, and the first failure ends the chain,
        // so the order must match the writer's. The limits count bytes before the NUL.
        if (!takeString(bytes, at, 20, m.dateText) || !takeString(bytes, at, 36, m.toName) ||
            !takeString(bytes, at, 36, m.fromName) || !takeString(bytes, at, 72, m.subject)) {
            why = place + ": a header field too long or cut short";
            return false;
        }
        std::size_t end = bytes.find('\0', at);
        // Without its NUL the text may have lost its end, so it is refused rather than taken to
        // the end of the bytes.
        if (end == std::string_view::npos) {
            why = place + ": text cut short";
            return false;
        }
        m.text = std::string(bytes.substr(at, end - at));
        at = end + 1;
        m.where = place;
        packet.messages.push_back(std::move(m));
    }
}
