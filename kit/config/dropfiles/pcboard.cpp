#include "kit/config/dropfiles/pcboard.h"

#include <cmath>
#include <string_view>

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"
#include "platform/dos.h"

namespace {

constexpr int recordSize = 128;

struct PcboardRecord {
    std::uint8_t bytes[recordSize] = {};

    std::string_view text(int offset, int length) const {
        return std::string_view(reinterpret_cast<const char*>(bytes) + offset, static_cast<std::size_t>(length));
    }
};

PcboardRecord readRecord(std::string_view fileName, std::string_view errorMessage) {
    RecordFile file;
    if (recordTryReset(file, dropFilePathFor(fileName), recordSize, FileAccess::readOnly) != 0) dropFileError(errorMessage);
    PcboardRecord record;
    recordRead(file, record.bytes);
    recordClose(file);
    return record;
}

bool isBlankOrZero(char c) {
    return c == ' ' || c == '\0';
}

// Blanks and zero bytes off both ends, but never the last character, so a
// field of blanks ends as one blank.
void trimField(ShortString<30>& name) {
    while (name.size() > 1 && isBlankOrZero(name[0])) name.eraseFirst();
    while (name.size() > 1 && isBlankOrZero(name[name.size() - 1])) name.popBack();
}

}  // namespace

double mbfWholePart(const std::uint8_t bytes[4]) {
    if (bytes[3] == 0) return 0;
    std::uint32_t mantissa = (std::uint32_t(bytes[2] & 0x7F) << 16) | (std::uint32_t(bytes[1]) << 8) | bytes[0];
    double value = std::ldexp(1.0 + mantissa / 8388608.0, int(bytes[3]) - 129);
    if (bytes[2] & 0x80) value = -value;
    return std::trunc(value);
}

void readPcboard12() {
    doorInfo.securityLevel = 0;
    doorInfo.localMode = false;
    PcboardRecord record = readRecord("PCBOARD.SYS", "Can't read system file PCBOARD.SYS");

    splitNameInto(record.text(14, 25), doorInfo.userFirstName, doorInfo.userLastName, true);

    char first = char(record.bytes[10]), second = char(record.bytes[11]);
    doorInfo.baudRate = 300;
    if (first == '1' && second == '2') doorInfo.baudRate = 1200;
    if (first == '2') doorInfo.baudRate = 2400;
    if (first == '4') doorInfo.baudRate = 4800;
    if (first == '9') doorInfo.baudRate = 9600;
    if (first == '1' && second == '9') doorInfo.baudRate = 19200;
    if (first == 'L') doorInfo.localMode = true;

    doorInfo.graphicsMode = record.bytes[57] == '0' ? 1 : 3;

    double start = mbfWholePart(record.bytes + 72);
    double allowed = mbfWholePart(record.bytes + 76);
    double used = mbfWholePart(record.bytes + 80);
    double minutes = std::round((allowed - (used - start)) / 60.0);
    if (!(minutes > 0)) minutes = 0;
    if (minutes > 255) minutes = 255;
    doorInfo.timeLeft = minutesWithinMaxTime(static_cast<std::int64_t>(minutes));

    doorInfo.userFirstName = upperCase(doorInfo.userFirstName);
    doorInfo.userLastName = upperCase(doorInfo.userLastName);
}

void readPcboard14() {
    PcboardRecord record = readRecord("PCBoard.Sys", "... Unable to open pcboard.sys file...");

    doorInfo.userFirstName = record.text(25, 15);
    std::string_view fullName = record.text(84, 25);
    std::size_t blank = fullName.find(' ');
    doorInfo.userLastName = blank == std::string_view::npos ? fullName : fullName.substr(blank + 1);

    doorInfo.comPort = static_cast<std::uint8_t>(digitNumber(char(record.bytes[125])));

    // Some writers end the speed field with a zero byte instead of blanks.
    std::string_view speed = record.text(13, 5);
    while (!speed.empty() && isBlankOrZero(speed.back())) speed.remove_suffix(1);
    doorInfo.baudRate = numberWord(speed);
    if (doorInfo.baudRate == 0) doorInfo.comPort = 0;

    doorInfo.graphicsMode = record.bytes[11] == 'Y' ? 3 : 1;
    // An unsigned word: cut to maxTime before it is narrowed.
    doorInfo.timeLeft = minutesWithinMaxTime(record.bytes[109] | (record.bytes[110] << 8));

    trimField(doorInfo.userFirstName);
    trimField(doorInfo.userLastName);
    doorInfo.userFirstName = upperCase(doorInfo.userFirstName);
    doorInfo.userLastName = upperCase(doorInfo.userLastName);

    doorInfo.securityLevel = 50;
    doorInfo.localMode = doorInfo.baudRate == 0 || doorInfo.comPort == 0;
}
