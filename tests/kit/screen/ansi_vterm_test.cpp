// Real BBS art, ANSI music files and our demo screens, drawn by our
// interpreter on the console and by libvterm from the same bytes, compared
// cell for cell: character, foreground, background, blink.
//
// A DOS console and a VT terminal differ in known ways, and so does our
// interpreter, whose subset and odd corners are its own. Each difference is
// bridged in what libvterm is given, and every bridge has a name (the
// `bridge...` functions and the cases in `VtFeed::sequence`):
//   cp437Glyphs          libvterm reads UTF-8: every byte drawn as a glyph is
//                        sent as its code page 437 character, the ones below
//                        32 and 127 included; a NUL cell is a blank.
//   immediateWrap        the console wraps (and scrolls) as soon as column 80
//                        is written; libvterm defers it, so it gets CR LF then.
//   tabWritesBlanks      a tab writes blanks up to a multiple of 8; libvterm
//                        only moves, so it gets the blanks.
//   formFeedClears       a form feed clears the window and homes; libvterm
//                        takes it for a line feed.
//   clearHomes           ESC [ 2 J homes the cursor here, not in libvterm.
//   saveRestoreCursor    ESC [ s is a margin command to libvterm and ESC [ u
//                        is ignored: the test keeps the position itself.
//   musicUnknown         a music sequence (ESC [ ... Ctrl-N) plays here;
//                        libvterm would read ESC [ M as delete-lines: dropped.
//   lostEscape           an ESC not followed by "[" shows as its symbol and
//                        the next byte is lost.
//   movesBeyondTheEdge   a cursor move past column 1 or 80, row 1 or 25, or
//                        with a count of 0 does nothing here; libvterm stops
//                        at the edge: such a move is not sent. The count is
//                        one or two digits right after the "[", whatever
//                        follows them (music that holds a final letter ends
//                        as a move of 1).
//   positionOutside      ESC [ H outside the screen (a 0 included) is ignored
//                        here; libvterm clamps: not sent.
//   eraseLineOnly        K and k with any parameters clear to the end of the
//                        line.
//   oddPositions         positions that are no VT shape (a third digit, "n"
//                        or "h" collected up to the next H): libvterm is
//                        given the cursor our interpreter ends at.
//   colourCorners        the interpreter's own colour rules (a bare or
//                        bold-only sequence brightens the foreground, bold
//                        brightens only a colour set after it, blink waits for
//                        a colour, 1 and 5 without a colour end unblinking,
//                        J takes colours, unknown parameters such as 8 make
//                        the sequence bare):
//                        when libvterm's pen differs after such a sequence it
//                        is given ours. Plain sequences (a reset first or a
//                        colour after any bold, no blink) are never bridged:
//                        there a difference fails the test.
//   overlongAsText       a sequence past 255 characters is shown as text and
//                        a line end.
//   erasedCellsKeepColours  libvterm's erased cells keep the pen's colours
//                        but not its bold and blink; on a blank that was
//                        erased only the background is compared.
// Files are taken up to their first Ctrl-Z, where the file display stops
// (the SAUCE record after it is never shown).
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/screen/ansi.h"
#include "platform/console.h"
#include "support/testhost.h"
#include "support/host_fixture.h"
#include "support/vterm_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int rows = 25;
constexpr int columns = 80;
constexpr char esc = 27;

// ANSI colour order to PC colours and back.
constexpr int ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
int pcToAnsi(int pc) {
    for (int i = 0; i < 8; ++i)
        if (ansiToPc[i] == (pc & 7)) return i + (pc & 8);
    return 0;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isFinal(char c) {
    return c != 0 && std::string_view("\x0e" "ABCDHJKfkmsu").find(c) != std::string_view::npos;
}

// Parameters as the interpreter reads "m" and "J": runs of digits cut into
// pieces of two from the left, anything else skipped.
std::vector<int> parameterList(const std::string& text) {
    std::vector<int> params;
    std::size_t end = text.size() - 1;
    for (std::size_t i = 1; i < end;) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        int v = text[i] - '0';
        if (i + 1 < end && isDigit(text[i + 1])) {
            v = v * 10 + (text[i + 1] - '0');
            i += 2;
        } else {
            ++i;
        }
        params.push_back(v);
    }
    return params;
}

struct Cell {
    std::uint32_t codePoint;
    int fg, bg;
    bool blink;
    bool erased;   // never written since the last erase
};

// libvterm, with access to its pen and palette.
class Vt {
public:
    Vt() {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        state_ = vterm_obtain_state(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Vt() { vterm_free(vt_); }
    Vt(const Vt&) = delete;
    Vt& operator=(const Vt&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    int column() const {
        VTermPos p;
        vterm_state_get_cursorpos(state_, &p);
        return p.col + 1;
    }
    int row() const {
        VTermPos p;
        vterm_state_get_cursorpos(state_, &p);
        return p.row + 1;
    }

    int penAttr() const {
        VTermValue fg, bg, bold, blink;
        vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &fg);
        vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &bg);
        vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &bold);
        vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &blink);
        return pcColour(bg.color, false, false) * 16 + pcColour(fg.color, bold.boolean, true) +
               (blink.boolean ? 128 : 0);
    }

    Cell cell(int column, int row) {
        vterm_screen_flush_damage(screen_);
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
        return {c.chars[0] == 0 ? 0x20u : c.chars[0], pcColour(c.fg, c.attrs.bold, true),
                pcColour(c.bg, false, false), c.attrs.blink != 0, c.chars[0] == 0};
    }

    // An SGR colour that names the PC colour exactly, whatever bold says.
    std::string rgbOf(int pc) const {
        VTermColor col;
        vterm_state_get_palette_color(state_, pcToAnsi(pc), &col);
        vterm_state_convert_color_to_rgb(state_, &col);
        return std::to_string(col.rgb.red) + ";" + std::to_string(col.rgb.green) + ";" +
               std::to_string(col.rgb.blue);
    }

private:
    int pcColour(VTermColor col, bool bold, bool foreground) const {
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&col)) return bold ? 15 : 7;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&col)) return 0;
        if (VTERM_COLOR_IS_INDEXED(&col)) {
            int idx = col.indexed.idx;
            if (idx < 8) return ansiToPc[idx] + (foreground && bold ? 8 : 0);
            if (idx < 16) return ansiToPc[idx - 8] + 8;
        }
        vterm_state_convert_color_to_rgb(state_, &col);
        for (int i = 0; i < 16; ++i) {
            VTermColor p;
            vterm_state_get_palette_color(state_, i, &p);
            vterm_state_convert_color_to_rgb(state_, &p);
            if (p.rgb.red == col.rgb.red && p.rgb.green == col.rgb.green && p.rgb.blue == col.rgb.blue)
                return i < 8 ? ansiToPc[i] : ansiToPc[i - 8] + 8;
        }
        return -1;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
};

// Drives both sides byte by byte, as the file display does.
class VtFeed {
public:
    explicit VtFeed(Vt& vt) : vt_(vt) {}

    std::vector<std::string> plainColourFaults;   // plain SGR sequences that disagree

    void push(unsigned char ch) {
        char c = static_cast<char>(ch);
        ansiWrite(std::string_view(&c, 1));
        if (ch == 12) {
            vt_.feed("\x1b[2J\x1b[H");   // formFeedClears
        } else if (ch == 9) {
            bridgeTab();
        } else if (ch == esc) {
            inSequence_ = true;
            afterEscape_ = true;
        } else if (inSequence_) {
            if (afterEscape_ && ch != '[') {
                glyph(27);   // lostEscape
                inSequence_ = false;
                text_.clear();
                return;
            }
            afterEscape_ = false;
            if (text_.size() < 255) text_ += c;
            if (ch == 13) {
                inSequence_ = false;
                text_.clear();
            } else if (isFinal(c)) {
                inSequence_ = false;
                sequence(text_, text_.back());
                text_.clear();
            }
        } else if (ch == 13 || ch == 10 || ch == 8 || ch == 7) {
            vt_.feed(std::string(1, c));
        } else {
            glyph(ch);
        }
    }

private:
    // cp437Glyphs and immediateWrap.
    void glyph(unsigned char ch) {
        int before = vt_.column();
        unsigned char shown = ch == 0 ? ' ' : ch;
        vt_.feed(cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&shown), 1)));
        if (before == columns) vt_.feed("\r\n");
    }

    // tabWritesBlanks.
    void bridgeTab() {
        do {
            glyph(' ');
        } while (vt_.column() % 8 != 0);
    }

    void copyOurCursor() {
        vt_.feed("\x1b[" + std::to_string(consoleWhereY()) + ";" + std::to_string(consoleWhereX()) + "H");
    }

    // colourCorners: libvterm is given our pen when the sequence is one of
    // the interpreter's own; a plain one must agree as it is.
    void colours(const std::string& text, bool plain) {
        int ours = consoleTextAttr();
        if (vt_.penAttr() == ours) return;
        if (plain) {
            plainColourFaults.push_back("ESC " + text + " gives " + std::to_string(ours) + ", libvterm " +
                                        std::to_string(vt_.penAttr()));
        }
        std::string sgr = "\x1b[0;";
        if (ansiState.bold) sgr += "1;";
        if (ours & 128) sgr += "5;";
        sgr += "38;2;" + vt_.rgbOf(ours & 15) + ";48;2;" + vt_.rgbOf((ours >> 4) & 7) + "m";
        vt_.feed(sgr);
    }

    void sequence(const std::string& text, char final) {
            static const std::regex positionShape(R"(\[(\d{1,2})?(;(\d{1,2})?)?[Hf])");
        static const std::regex sgrShape(R"(\[\d{1,2}(;\d{1,2})*m)");
        std::smatch m;
        switch (final) {
        case 14:
            break;   // musicUnknown
        case 's':
            savedColumn_ = vt_.column();   // saveRestoreCursor
            savedRow_ = vt_.row();
            break;
        case 'u':
            if (savedRow_ > 0)
                vt_.feed("\x1b[" + std::to_string(savedRow_) + ";" + std::to_string(savedColumn_) + "H");
            break;
        case 'K':
        case 'k':
            vt_.feed("\x1b[K");   // eraseLineOnly
            break;
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        {
            // The count is read at the second position, one or two digits,
            // whatever follows (music that holds a final ends here too).
            int n = 1;
            if (isDigit(text[1])) {
                n = text[1] - '0';
                if (text.size() > 2 && isDigit(text[2])) n = n * 10 + (text[2] - '0');
            }
            int column = vt_.column(), row = vt_.row();
            bool inside = n > 0 && ((final == 'A' && row - n >= 1) || (final == 'B' && row + n <= rows) ||
                                    (final == 'C' && column + n <= columns) ||
                                    (final == 'D' && column - n >= 1));
            if (inside) vt_.feed("\x1b[" + std::to_string(n) + final);   // else movesBeyondTheEdge
            break;
        }
        case 'H':
        case 'f':
            if (std::regex_match(text, m, positionShape)) {
                int row = m[1].matched ? std::stoi(m[1]) : 1;
                int column = m[3].matched ? std::stoi(m[3]) : 1;
                if (row >= 1 && row <= rows && column >= 1 && column <= columns)
                    vt_.feed("\x1b" + text);   // else positionOutside
            } else {
                copyOurCursor();   // oddPositions
            }
            break;
        case 'J':
        case 'm': {
            std::vector<int> params = parameterList(text);
            bool clears = std::find(params.begin(), params.end(), 2) != params.end();
            if (text == "[2J") {
                vt_.feed("\x1b[2J\x1b[H");   // clearHomes
                break;
            }
            bool plain = false;
            if (final == 'm' && std::regex_match(text, sgrShape) && !clears) {
                bool known = std::all_of(params.begin(), params.end(), [](int p) {
                    return p == 0 || p == 1 || p == 5 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47);
                });
                // Every bold comes before every colour.
                int lastBold = -1, firstColour = static_cast<int>(params.size());
                for (int i = 0; i < static_cast<int>(params.size()); ++i) {
                    if (params[i] == 1) lastBold = i;
                    if (params[i] >= 30 && params[i] <= 37) firstColour = std::min(firstColour, i);
                }
                bool hasColour = firstColour < static_cast<int>(params.size());
                bool blinks = std::find(params.begin(), params.end(), 5) != params.end();
                plain = known && !blinks && !blinkBefore_ && lastBold < firstColour && (hasColour || params.front() == 0);
                if (known) vt_.feed("\x1b" + text);
            } else if (clears) {
                vt_.feed("\x1b[2J\x1b[H");
            }
            colours(text, plain);
            break;
        }
        default:
            // overlongAsText: the collected text and a line end.
            for (unsigned char ch : text) glyph(ch);
            vt_.feed("\r\n");
            break;
        }
        blinkBefore_ = ansiState.blink;
    }

    Vt& vt_;
    bool inSequence_ = false;
    bool afterEscape_ = false;
    std::string text_;
    int savedColumn_ = 0, savedRow_ = 0;
    bool blinkBefore_ = false;
};

std::string describe(const Cell& c) {
    std::ostringstream out;
    out << "U+" << std::hex << c.codePoint << std::dec << " fg " << c.fg << " bg " << c.bg << (c.blink ? " blink" : "");
    return out.str();
}

// The differences of the whole screen, at most a few of them spelt out.
std::string compareScreens(Vt& vt) {
    std::ostringstream out;
    int differences = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            std::uint8_t ch = consoleCellChar(column, row);
            std::uint8_t attr = consoleCellAttr(column, row);
            Cell ours{ch == 0 || ch == 0xFF ? 0x20u : cp437ToUnicode(ch), attr & 15, (attr >> 4) & 7,
                      (attr & 128) != 0, false};
            Cell theirs = vt.cell(column, row);
            bool same = ours.codePoint == (theirs.codePoint == 0xA0 ? 0x20u : theirs.codePoint) &&
                        ours.bg == theirs.bg;
            // erasedCellsKeepColours
            if (!(theirs.erased && ours.codePoint == 0x20))
                same = same && ours.fg == theirs.fg && ours.blink == theirs.blink;
            if (!same && differences++ < 6)
                out << "  " << column << "," << row << ": ours " << describe(ours) << ", libvterm " << describe(theirs)
                    << "\n";
        }
    }
    if (differences == 0) return "";
    return std::to_string(differences) + " cells differ:\n" + out.str();
}

std::string readUntilCtrlZ(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.substr(0, bytes.find('\x1a'));
}

std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    for (const char* dir : {VELTOR_ART_DIR "/art", VELTOR_ART_DIR "/music"}) {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    // Our demo screens: the numbered headers and any ANSI file the demo holds.
    fs::path demo = fs::path(VELTOR_SOURCE_DIR) / "demo";
    static const std::regex screenName(R"(.*\.([0-9]+|ans|asc|mus|ams))", std::regex::icase);
    if (fs::exists(demo)) {
        for (const auto& e : fs::recursive_directory_iterator(demo))
            if (e.is_regular_file() && std::regex_match(e.path().filename().string(), screenName))
                files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class AnsiVtermTest : public HostTest, public ::testing::WithParamInterface<fs::path> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ansiInit();
        consoleWindow(1, 1, columns, rows);
        consoleClearScreen();
    }
};

TEST_P(AnsiVtermTest, DrawsLikeLibvterm) {
    std::string bytes = readUntilCtrlZ(GetParam());
    ASSERT_FALSE(bytes.empty());
    Vt vt;
    VtFeed feed(vt);
    // Compared before every line feed at the bottom row, so the rows that
    // scroll away are compared too, and at the end.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && consoleWhereY() == rows) {
            std::string diff = compareScreens(vt);
            ASSERT_EQ(diff, "") << "before the line feed at byte " << i;
        }
        feed.push(static_cast<unsigned char>(bytes[i]));
    }
    EXPECT_EQ(compareScreens(vt), "") << "at the end";
    EXPECT_EQ(consoleWhereX(), vt.column());
    EXPECT_EQ(consoleWhereY(), vt.row());
    for (const std::string& fault : feed.plainColourFaults) ADD_FAILURE() << fault;
}

std::string testName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.parent_path().filename().string() + "_" + info.param.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, AnsiVtermTest, ::testing::ValuesIn(corpus()), testName);

}  // namespace
