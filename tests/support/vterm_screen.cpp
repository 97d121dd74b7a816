/*
 * Feeds a program's output to libvterm and reads the resulting cells back as CP437 characters and
 * PC colour numbers. Bytes enter through feed, which turns a caller's CP437 into UTF-8 first,
 * because libvterm is set to UTF-8 for both encodings. The text queries build on one another:
 * text, searches and blank checks use rowText, which reads each cell through charAt. Replies and
 * cursor visibility travel the other way, through callbacks that write straight into the screen
 * object's members.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

#include <cstdlib>

#include "platform/host/cp437.h"

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr int ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The constructor passes replies_ as user. An answer may arrive in several pieces, so each is
// appended until takeReplies collects them.
void collectReply(const char* s, size_t len, void* user) {
    static_cast<std::string*>(user)->append(s, len);
}

// Here user is the address of cursorVisible_, so the bool pointer must match what the constructor
// registers. Other properties are accepted with 1 and ignored.
int setTermProp(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = val->boolean != 0;
    return 1;
}

// The slots are positional: setTermProp has to stay fourth, where libvterm expects the property
// callback. The null ones are events these tests don't follow, since cells are read on demand.
const VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, setTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

// Byte 0 reads as the empty cell's code point 0 here, where the console
// shows a blank.
std::uint32_t cp437ToUnicode(std::uint8_t byte) {
    return byte == 0 ? 0 : cp437CodePoint(byte);
}

// The look-alikes are settled before the general lookup, so a test finds the CP437 byte whichever
// of the usual code points was drawn. Greek beta 03B2h, for one, gives E1h, the byte of sharp s.
int unicodeToCp437(std::uint32_t codePoint) {
    switch (codePoint) {
    case 0x0000: return 0;
    // Glyphs that terminals and fonts commonly use for the same cells.
    case 0x00A0: return ' ';
    case 0x03B2: return 0xE1;  // beta for sharp s
    case 0x2126: return 0xEA;  // ohm sign for omega
    case 0x2205: return 0xED;  // empty set for phi
    case 0x2208: return 0xEE;  // element of for epsilon
    case 0x220E:
    case 0x25AA: return 0xFE;
    }
    return cp437FromCodePoint(static_cast<char32_t>(codePoint), true);
}

std::string cp437ToUtf8(std::string_view cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        if (c == 0) out += '\0';
        else out += cp437Utf8(c);
    }
    return out;
}

// The header names this struct as a friend, so helpers that need libvterm's cell and colour types
// can reach the private members without the header including vterm.h.
struct VtermScreenAccess {
    static VTermScreenCell cell(const VtermScreen& s, int column, int row) {
        VTermScreenCell c{};
        VTermPos pos{row - 1, column - 1};
        // Callers count from 1 and libvterm from 0. A position off the screen, or one libvterm
        // refuses, gives a zeroed cell, which reads as a blank.
        if (row < 1 || row > s.rows_ || column < 1 || column > s.columns_ ||
            !vterm_screen_get_cell(s.screen_, pos, &c)) {
            c = VTermScreenCell{};
        }
        return c;
    }

    // Bold brightens only the default foreground and the indexes 0 to 7. Bold ANSI red, index 1,
    // becomes 4 + 8 = 12, and so does the bright index 9, bold or not. The colour is taken by
    // value because the conversion to RGB below changes it in place.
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
            // The distance is the sum of the squared channel differences. The strict comparison
            // keeps the lower palette index when two are equally near.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best < 8 ? ansiToPc[best] : ansiToPc[best - 8] + 8;
    }
};

// libvterm keeps the addresses of replies_ and cursorVisible_, so the object must stay where it
// was built. The screen needs its reset before the first input, once the callbacks are in place.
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

// A hard reset of the terminal. Replies not yet taken stay in replies_.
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
        // Only bytes from 80h up are converted. Lower ones pass unchanged, so ESC sequences and
        // line ends keep working.
        for (unsigned char c : bytes) {
            if (c >= 0x80) converted += cp437Utf8(c);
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

// Each column gives exactly one byte, so an offset in this string plus 1 is the column on the
// screen. Trailing blanks are gone, so a search text that ends in spaces may not match at the end
// of a row.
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

// Rows are searched one at a time, so text that wraps onto the next row is not found. An empty
// text matches row 1.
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

bool VtermScreen::isBlankBut(std::string_view rowStart) const {
    for (int row = 1; row <= rows_; ++row) {
        std::string text = rowText(row);
        if (!text.empty() && !text.starts_with(rowStart)) return false;
    }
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

// The swap leaves replies_ empty, so each answer is handed out once.
std::string VtermScreen::takeReplies() {
    std::string r;
    r.swap(replies_);
    return r;
}
