// The text of a DOOR_COMn setting: the line, then options after commas.
#include "platform/host/line_backend.h"

// ",telnet,clocal" of "fd:3,telnet,clocal"; "" without options.
std::string lineSettingOptions(const std::string& text) {
    // The leading comma stays in the result: settingOf puts the text straight behind "fd:N", and
    // lineParseSetting strips one comma per turn.
    std::size_t comma = text.find(',');
    return comma == std::string::npos ? "" : text.substr(comma);
}

// Parsing runs to the end even after an error, so a later message replaces an earlier one.
// openLine looks at the error before it opens anything.
LineSetting lineParseSetting(const std::string& text) {
    LineSetting s;
    std::string main = text.substr(0, text.find(','));
    std::string rest = lineSettingOptions(text);
    while (!rest.empty()) {
        rest.erase(0, 1);   // the comma
        std::size_t next = rest.find(',');
        std::string option = lineLowerCase(rest.substr(0, next));
        // Keeps the next comma for the erase above; an empty option, as in "stdio,,raw", is
        // skipped.
        rest = next == std::string::npos ? "" : rest.substr(next);
        if (option == "telnet") {
            s.telnet = true;
        } else if (option == "raw") {
            s.raw = true;
        } else if (option == "clocal") {
            s.clocal = true;
        } else if (option == "utf8") {
            s.utf8 = true;
        } else if (!option.empty()) {
            s.error = "unknown option \"" + option + "\"";
        }
    }
    if (s.telnet && s.raw) s.error = "options telnet and raw exclude each other";
    // Keywords are matched in lower case, but targets are cut from main, so a path keeps its
    // capitals.
    std::string lower = lineLowerCase(main);
    auto after = [&](std::size_t n) { return main.substr(n); };
    if (lower.empty() || lower == "stdio") {
        s.kind = LineKind::stdio;
    } else if (lower == "none") {
        s.kind = LineKind::none;
    } else if (lower.rfind("fd:", 0) == 0) {
        s.kind = LineKind::fd;
        s.target = after(3);
    } else if (lower.rfind("tcp:", 0) == 0) {
        s.kind = LineKind::tcp;
        s.target = after(4);
    } else if (lower.rfind("listen:", 0) == 0) {
        s.kind = LineKind::listen;
        s.target = after(7);
    } else if (main[0] == '/') {
        // main is not empty here, as the empty text became stdio above.
        s.kind = LineKind::device;
        s.target = main;
    } else {
        s.kind = LineKind::none;
        s.error = "unknown line \"" + main + "\"";
    }
    return s;
}

bool lineParseNumber(const std::string& s, long lo, long hi, long& value) {
    // Nine digits at most, 999999999, fit a 32-bit long, so the sum below can't overflow. Leading
    // zeros count towards the nine. On failure value is left untouched.
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    value = v;
    return true;
}

std::string lineLowerCase(std::string s) {
    for (char& c : s) {
        // ASCII letters only, whatever the locale; other bytes pass unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

