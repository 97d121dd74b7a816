#include "support/vterm_screen.h"

#include <vterm.h>

#include <array>
#include <cstdlib>
#include <unordered_map>

namespace {

constexpr std::array<std::uint16_t, 256> cp437Glyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const std::unordered_map<std::uint32_t, int>& reverseGlyphs() {
    static const std::unordered_map<std::uint32_t, int> table = [] {
        std::unordered_map<std::uint32_t, int> t;
        for (int i = 255; i >= 0; --i) t[cp437Glyphs[i]] = i;
        // Glyphs that terminals and fonts commonly use for the same cells.
        t[0x00A0] = ' ';
        t[0x03B2] = 0xE1;   // beta for sharp s
        t[0x2126] = 0xEA;   // ohm sign for omega
        t[0x2205] = 0xED;   // empty set for phi
        t[0x2208] = 0xEE;   // element of for epsilon
        t[0x220E] = 0xFE;
        t[0x25AA] = 0xFE;
        return t;
    }();
    return table;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr int ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void collectReply(const char* s, size_t len, void* user) {
    static_cast<std::string*>(user)->append(s, len);
}

int setTermProp(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = val->boolean != 0;
    return 1;
}

const VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, setTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

std::uint32_t cp437ToUnicode(std::uint8_t byte) {
    return cp437Glyphs[byte];
}

int unicodeToCp437(std::uint32_t codePoint) {
    const auto& table = reverseGlyphs();
    auto it = table.find(codePoint);
    return it == table.end() ? -1 : it->second;
}

std::string cp437ToUtf8(std::string_view cp437) {
    std::string out;
    for (unsigned char c : cp437) appendUtf8(out, cp437ToUnicode(c));
    return out;
}

struct VtermScreenAccess {
    static VTermScreenCell cell(const VtermScreen& s, int column, int row) {
        VTermScreenCell c{};
        VTermPos pos{row - 1, column - 1};
        if (row < 1 || row > s.rows_ || column < 1 || column > s.columns_ ||
            !vterm_screen_get_cell(s.screen_, pos, &c)) {
            c = VTermScreenCell{};
        }
        return c;
    }

    static int pcColour(const VtermScreen& s, VTermColor col, bool bold, bool foreground) {
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&col)) return bold ? 15 : 7;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&col)) return 0;
        if (VTERM_COLOR_IS_INDEXED(&col)) {
            int idx = col.indexed.idx;
            if (idx < 8) return ansiToPc[idx] + (foreground && bold ? 8 : 0);
            if (idx < 16) return ansiToPc[idx - 8] + 8;
        }
        // A colour beyond the 16: the nearest of the terminal's 16.
        VTermState* state = vterm_obtain_state(s.vt_);
        vterm_state_convert_color_to_rgb(state, &col);
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < 16; ++i) {
            VTermColor p;
            vterm_state_get_palette_color(state, i, &p);
            vterm_state_convert_color_to_rgb(state, &p);
            long dr = p.rgb.red - col.rgb.red, dg = p.rgb.green - col.rgb.green,
                 db = p.rgb.blue - col.rgb.blue;
            long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best < 8 ? ansiToPc[best] : ansiToPc[best - 8] + 8;
    }
};

VtermScreen::VtermScreen(int rows, int columns, VtermEncoding encoding)
    : rows_(rows), columns_(columns), encoding_(encoding) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, collectReply, &replies_);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, &cursorVisible_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
    vterm_free(vt_);
}

void VtermScreen::reset() {
    vterm_screen_reset(screen_, 1);
    cursorVisible_ = true;
}

void VtermScreen::feed(std::string_view bytes) {
    if (encoding_ == VtermEncoding::utf8) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
    } else {
        std::string converted;
        converted.reserve(bytes.size() * 2);
        for (unsigned char c : bytes) {
            if (c >= 0x80) appendUtf8(converted, cp437ToUnicode(c));
            else converted += static_cast<char>(c);
        }
        vterm_input_write(vt_, converted.data(), converted.size());
    }
    vterm_screen_flush_damage(screen_);
}

std::uint32_t VtermScreen::codePointAt(int column, int row) const {
    VTermScreenCell c = VtermScreenAccess::cell(*this, column, row);
    return c.chars[0] == 0 ? 0x20 : c.chars[0];
}

std::uint8_t VtermScreen::charAt(int column, int row) const {
    int b = unicodeToCp437(codePointAt(column, row));
    return b < 0 ? '?' : static_cast<std::uint8_t>(b);
}

int VtermScreen::foregroundAt(int column, int row) const {
    VTermScreenCell c = VtermScreenAccess::cell(*this, column, row);
    return VtermScreenAccess::pcColour(*this, c.fg, c.attrs.bold, true);
}

int VtermScreen::backgroundAt(int column, int row) const {
    VTermScreenCell c = VtermScreenAccess::cell(*this, column, row);
    return VtermScreenAccess::pcColour(*this, c.bg, false, false);
}

bool VtermScreen::blinkAt(int column, int row) const {
    return VtermScreenAccess::cell(*this, column, row).attrs.blink != 0;
}

std::string VtermScreen::rowText(int row) const {
    std::string s;
    for (int col = 1; col <= columns_; ++col) s += static_cast<char>(charAt(col, row));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string VtermScreen::text() const {
    std::string s;
    for (int row = 1; row <= rows_; ++row) {
        if (row > 1) s += '\n';
        s += rowText(row);
    }
    return s;
}

int VtermScreen::findRow(std::string_view cp437Text) const {
    for (int row = 1; row <= rows_; ++row)
        if (rowText(row).find(cp437Text) != std::string::npos) return row;
    return 0;
}

int VtermScreen::findColumn(int row, std::string_view cp437Text) const {
    auto at = rowText(row).find(cp437Text);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

bool VtermScreen::isBlank() const {
    for (int row = 1; row <= rows_; ++row)
        if (!rowText(row).empty()) return false;
    return true;
}

int VtermScreen::cursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

int VtermScreen::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

std::string VtermScreen::takeReplies() {
    std::string r;
    r.swap(replies_);
    return r;
}
