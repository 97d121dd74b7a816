#include "door/jsontext.h"

#include "platform/system.h"

namespace {

void appendString(std::string& out, std::string_view cp437, bool forPage) {
    constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';
    for (char c : cp437) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 15];
        } else if (c == '<' && forPage) {
            out += "\\u003c";
        } else if (byte < 0x80) {
            out += c;
        } else {
            out += dosTextToUtf8(std::string_view(&c, 1));
        }
    }
    out += '"';
}

}  // namespace

void jsonAppendString(std::string& out, std::string_view cp437) { appendString(out, cp437, false); }

void jsonAppendPageString(std::string& out, std::string_view cp437) { appendString(out, cp437, true); }
