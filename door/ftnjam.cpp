#include "door/ftnjam.h"

namespace {

constexpr std::size_t baseHeaderSize = 1024;
constexpr std::size_t messageHeaderSize = 76;
constexpr std::size_t indexRecordSize = 8;
constexpr std::uint32_t deletedMessage = 0x80000000u;
constexpr std::uint32_t noHeader = 0xFFFFFFFFu;
// More than any oneliner needs; a larger field is a bad message.
constexpr std::uint32_t subfieldsLimit = 16384;
constexpr std::uint32_t textLimit = 65536;

std::uint32_t longAt(const std::string& b, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

unsigned wordAt(const std::string& b, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at])) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

bool readExactly(const JamReadBytes& read, std::uint64_t offset, std::size_t length, std::string& bytes) {
    return read(offset, length, bytes) && bytes.size() == length;
}

// The subfields that matter to a oneliner, into the message.
void takeSubfields(const std::string& sub, FtnMessage& m) {
    for (std::size_t at = 0; at + 8 <= sub.size();) {
        unsigned id = wordAt(sub, at);
        std::uint32_t length = longAt(sub, at + 4);
        at += 8;
        if (length > sub.size() - at) break;
        std::string data = sub.substr(at, length);
        at += length;
        switch (id) {
        case 2: m.fromName = data; break;
        case 3: m.toName = data; break;
        case 4: m.kludges.push_back("MSGID: " + data); break;
        case 6: m.subject = data; break;
        case 7: m.kludges.push_back("PID: " + data); break;
        case 2000: m.kludges.push_back(data); break;
        case 2004: m.kludges.push_back("TZUTC: " + data); break;
        default: break;
        }
    }
}

}  // namespace

bool jamScan(const JamFiles& files, std::uint32_t created, std::uint32_t afterNumber, std::size_t maxScan,
             JamScan& scan, std::string& why) {
    scan = JamScan{};
    std::string base;
    if (!readExactly(files.header, 0, baseHeaderSize, base) || base.compare(0, 4, std::string("JAM\0", 4)) != 0) {
        why = "no JAM base header";
        return false;
    }
    scan.created = longAt(base, 4);
    std::uint32_t baseNumber = longAt(base, 20);
    std::uint64_t records = files.indexSize / indexRecordSize;
    if (scan.created != created) afterNumber = 0;
    scan.lastNumber = afterNumber;
    if (records == 0) return true;

    std::uint64_t first = afterNumber >= baseNumber ? std::uint64_t(afterNumber) - baseNumber + 1 : 0;
    if (first >= records) {
        // Fewer messages than were read before: the base was cut down.
        scan.lastNumber = static_cast<std::uint32_t>(baseNumber + records - 1);
        return true;
    }
    if (records - first > maxScan) {
        scan.passedOver = static_cast<std::size_t>(records - first - maxScan);
        first = records - maxScan;
    }
    std::string index;
    std::size_t indexBytes = static_cast<std::size_t>((records - first) * indexRecordSize);
    if (!readExactly(files.index, first * indexRecordSize, indexBytes, index)) {
        why = "its index cannot be read";
        return false;
    }
    for (std::uint64_t i = first; i < records; ++i) {
        std::uint32_t number = static_cast<std::uint32_t>(baseNumber + i);
        scan.lastNumber = number;
        std::uint32_t offset = longAt(index, static_cast<std::size_t>((i - first) * indexRecordSize + 4));
        if (offset == noHeader) continue;
        std::string name(1, '#');
        name += std::to_string(number);
        std::string header;
        if (!readExactly(files.header, offset, messageHeaderSize, header) ||
            header.compare(0, 4, std::string("JAM\0", 4)) != 0) {
            scan.bad.push_back(name + ": no message header");
            continue;
        }
        std::uint32_t attribute = longAt(header, 52);
        if ((attribute & deletedMessage) != 0) continue;
        std::uint32_t subLength = longAt(header, 8);
        std::uint32_t textOffset = longAt(header, 60);
        std::uint32_t textLength = longAt(header, 64);
        if (subLength > subfieldsLimit || textLength > textLimit) {
            scan.bad.push_back(name + ": too large");
            continue;
        }
        FtnMessage m;
        std::string sub, text;
        if (!readExactly(files.header, std::uint64_t(offset) + messageHeaderSize, subLength, sub) ||
            !readExactly(files.text, textOffset, textLength, text)) {
            scan.bad.push_back(name + ": cut short");
            continue;
        }
        takeSubfields(sub, m);
        m.text = std::move(text);
        m.localSeconds = longAt(header, 36);   // DateWritten
        m.where = name;
        scan.messages.push_back(std::move(m));
    }
    return true;
}
