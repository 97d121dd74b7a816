// The wall's web page beside the door's own screen: the bulletin VELTOR.ans
// shown by the door (as a header screen, "veltor ans") on the sysop's
// terminal, and VELTOR.html drawn by headless Chromium, the same characters
// and colours cell by cell. Without Chromium on PATH the browser half is
// skipped; scripts/setup.sh installs it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/wallpage.h"
#include "support/door_process.h"

namespace {

namespace fs = std::filesystem;

// Stands before each line the test stores in VELTOR.dat. The space after \xFE also ends the hex
// escape, which would otherwise take in any hex digits that followed it.
const std::string prefix = " |08\xFE |07";

// Walks PATH in order and tries both names in one directory before the next, so an earlier
// directory wins over the preferred name. An empty result means not found, and the test then skips
// its browser half.
std::string chromiumPath() {
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset, and a string must not be built from null; the empty
    // text makes the loop run zero times.
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return {};
}

// Decoded picture, rows from the top with no padding between them. at() checks no bounds, so x and
// y must lie inside width and height. At width 800, pixel (2, 1) starts at byte (800 + 2) * 3 =
// 2406. The result is 0xRRGGBB, the same form as the vga table.
struct Image {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;   // 3 bytes a pixel
    std::uint32_t at(unsigned x, unsigned y) const {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
    }
};

// Reads a big-endian number, as PNG stores them. Each char goes through uint8_t first, because a
// signed 0x89 would otherwise widen to 0xFFFFFF89. The caller makes sure that four bytes are
// there.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}

// A PNG of 8-bit RGB or RGBA, as Chromium writes its screenshots.
bool decodePng(const std::string& file, Image& image) {
    if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string data;
    unsigned channels = 0;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 + length
    // per step. The 13-byte IHDR at 8 puts the next chunk at 33. The checksums are not compared.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        std::uint32_t length = be32(file, at);
        std::string type = file.substr(at + 4, 4);
        // A chunk that runs past the end means a file cut short, so it is refused before its data
        // is used.
        if (at + 12 + length > file.size()) return false;
        if (type == "IHDR") {
            image.width = be32(file, at + 8);
            image.height = be32(file, at + 12);
            int depth = file[at + 16], colour = file[at + 17];
            // The last test refuses interlaced pictures: the row loop below expects one pass of
            // full-width rows.
            if (depth != 8 || (colour != 2 && colour != 6) || file[at + 20] != 0) return false;
            channels = colour == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream, cut at arbitrary places, so they
            // are joined before anything is inflated.
            data.append(file, at + 8, length);
        }
        at += 12 + length;
    }
    if (channels == 0) return false;
    std::size_t stride = std::size_t(image.width) * channels;
    // Each row carries one filter byte before its pixels. 800 by 600 in RGB gives (2400 + 1) * 600
    // = 1440600 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    uLongf rawSize = raw.size();
    // uncompress sets rawSize to what it really wrote; anything short of the full size would leave
    // the last rows zero, so it counts as failure.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK ||
        rawSize != raw.size())
        return false;
    // The row above the first one counts as zeros, which is what previous starts with.
    std::vector<std::uint8_t> pixels(stride * image.height), previous(stride, 0);
    for (unsigned y = 0; y < image.height; ++y) {
        std::uint8_t filter = raw[y * (stride + 1)];
        std::uint8_t* line = &pixels[y * stride];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        for (std::size_t i = 0; i < stride; ++i) {
            // The neighbours are the same channel of the pixel to the left (a), above (b) and
            // above left (c), so the step back is channels bytes, not one. Left of the first pixel
            // they are 0.
            int a = i >= channels ? line[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
            // Filter 4 picks the neighbour nearest to a + b - c, ties going to a, then b. With a =
            // 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is taken.
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                            : filter == 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
            // The sum wraps at 256 by design of the format: 250 + 10 is stored as 4.
            line[i] = static_cast<std::uint8_t>(in[i] + predictor);
        }
        // The next row is predicted from the restored bytes, not from the filtered ones in raw.
        std::copy(line, line + stride, previous.begin());
    }
    image.rgb.clear();
    // Keeps the first three bytes of each pixel, which drops the alpha of an RGBA picture.
    for (std::size_t i = 0; i < pixels.size(); i += channels) image.rgb.insert(image.rgb.end(), &pixels[i], &pixels[i] + 3);
    return true;
}

// A file that can't be opened gives an empty string, which decodePng refuses, so a missing
// screenshot needs no check of its own.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Headless Chromium's picture of a page, `height` pixels high.
bool screenshot(const std::string& chromium, const ScratchDir& dir, const std::string& page, int height, Image& image) {
    std::string profile = dir.file("profile-" + page);
    fs::create_directory(profile);
    DoorSpec s;
    s.program = chromium;
    s.sysopTerminal = false;
    s.captureStderr = true;
    s.args = {"--headless",  "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
              "--window-size=800," + std::to_string(height), "--screenshot=" + dir.file(page + ".png"),
              "file://" + dir.file(page)};
    if (geteuid() == 0) s.args.insert(s.args.begin(), "--no-sandbox");   // Chromium refuses root without it
    DoorProcess browser(s);
    EXPECT_TRUE(browser.waitExit(90000));
    if (!decodePng(readAll(dir.file(page + ".png")), image)) {
        ADD_FAILURE() << "no screenshot of " << page << ": " << browser.standardError();
        return false;
    }
    return true;
}

// Indexed by a cell's colour number in the PC's order, where 1 is blue and 4 is red, the reverse
// of ANSI's. Colour 6 is brown, with its green halved.
constexpr std::uint32_t vga[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                                   0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};

// Sum of the differences of the three channels, from 0 for equal colours to 765 for black against
// white. 0xaa0000 and 0x0000aa are 340 apart.
int distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 255) - int((b >> shift) & 255));
    return d;
}

// The first door run produces the bulletin and the page, the second shows the bulletin on a
// terminal. The cells of bulletin and terminal are compared first, then the browser's pixels
// against both.
TEST(WallPage, TheBrowserShowsWhatTheDoorShows) {
    ScratchDir dir;
    dir.write("RENEGADE.DAT", std::string(9471, '\0'));
    dir.write("VELTOR.CFG", "BBSTYPE SYSOP\r\nSTATUS OFF\r\nBBSNAME Far Hills BBS\r\nBULLETIN ANSI\r\nEXPORT HTML\r\n");
    dir.write("VELTOR.1", "\x1b[1;33m\xC9\xCD\xCD THE \x1b[0;44;37mWALL\x1b[0m \xB0\xB1\xB2\xDB\r\n"
                          "\x1b[32mgreen \x1b[1mbright \x1b[45mon magenta\x1b[0m\r\n\r\n");
    // Byte 0x82 is an accented e in the PC's character set. The tags and the entity must appear on
    // the page as typed, not act as markup.
    dir.write("VELTOR.dat", prefix + "|12red |10green |17on blue|07 plain\r\n" + prefix + "caf\x82 <b>&amp;</b>\r\n");
    {
        DoorSpec s;
        s.directory = dir.path();
        s.args = {"1"};
        DoorProcess door(s);
        ASSERT_TRUE(door.waitForSysopText("to abort and return to BBS.", 20000)) << door.sysopScreen().text();
        // Pipe codes from 16 up set the background: 19 - 16 = 3 is cyan, as 17 in the stored line
        // is blue.
        door.typeSysop("|14yellow |19|15white on cyan\r");
        ASSERT_TRUE(door.waitExit(20000));
    }
    std::string bulletin = dir.read("VELTOR.ans");
    std::vector<std::vector<WallCell>> page = wallBulletinCells(bulletin);
    // Three rows of VELTOR.1, the last one blank, two stored lines and the line just typed.
    ASSERT_EQ(page.size(), 6u) << bulletin;

    // The door's own screen of the same bulletin: shown as a header screen.
    std::vector<std::vector<WallCell>> shown;
    {
        DoorSpec s;
        s.directory = dir.path();
        s.args = {"ans"};
        DoorProcess door(s);
        ASSERT_TRUE(door.waitForSysopText("to abort and return to BBS.", 20000)) << door.sysopScreen().text();
        // Read while the door waits at its prompt, before the Enter below lets it go on. Terminal
        // rows and columns count from 1, those of page from 0.
        VtermScreen& screen = door.sysopScreen();
        for (int row = 1; row <= static_cast<int>(page.size()); ++row) {
            std::vector<WallCell> cells;
            for (int column = 1; column <= wallPageColumns; ++column) {
                cells.push_back(WallCell{static_cast<char>(screen.charAt(column, row)),
                                         static_cast<std::uint8_t>(screen.foregroundAt(column, row)),
                                         static_cast<std::uint8_t>(screen.backgroundAt(column, row) & 7)});
            }
            shown.push_back(cells);
        }
        door.typeSysop("\r");
        ASSERT_TRUE(door.waitExit(20000));
    }
    // Relies on each row of page having wallPageColumns cells; the indexing is unchecked.
    for (std::size_t row = 0; row < page.size(); ++row) {
        for (std::size_t column = 0; column < static_cast<std::size_t>(wallPageColumns); ++column) {
            const WallCell& a = page[row][column];
            const WallCell& b = shown[row][column];
            // A blank's foreground is not seen.
            bool same = a.glyph == b.glyph && a.background == b.background && (a.glyph == ' ' || a.foreground == b.foreground);
            EXPECT_TRUE(same) << "row " << row + 1 << " column " << column + 1 << ": page '" << a.glyph << "' "
                              << int(a.foreground) << "/" << int(a.background) << ", door '" << b.glyph << "' "
                              << int(b.foreground) << "/" << int(b.background);
        }
    }

    std::string chromium = chromiumPath();
    // The skip comes after the comparison of the cells, so that half is checked on machines
    // without a browser too.
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH: scripts/setup.sh installs it";
    // The door's screen as a page of the same cells: what the browser draws
    // of the two must be the same, pixel for pixel, and each cell's colours
    // the PC's.
    dir.write("screen.html", wallPageHtml(shown, "Far Hills BBS"));
    // Headless Chromium draws only part of a window much smaller than this.
    int height = std::max(static_cast<int>(page.size()) * 16 + 16, 600);
    Image fromPage, fromScreen;
    ASSERT_TRUE(screenshot(chromium, dir, "VELTOR.html", height, fromPage));
    ASSERT_TRUE(screenshot(chromium, dir, "screen.html", height, fromScreen));
    // Image::at checks no bounds, so the picture must cover the 80 columns of 10 pixels and six
    // rows of 16 that are read below.
    ASSERT_GE(fromPage.width, 800u);
    ASSERT_GE(fromPage.height, page.size() * 16);
    for (std::size_t row = 0; row < page.size(); ++row) {
        for (unsigned column = 0; column < 80; ++column) {
            const WallCell& cell = page[row][column];
            // A blank draws no foreground, so it starts out satisfied. Any other cell needs
            // foreground and background to differ, or no pixel could ever be nearer to the
            // foreground.
            bool background = false, foreground = cell.glyph == ' ';
            bool differs = false;
            for (unsigned y = unsigned(row) * 16; y < unsigned(row) * 16 + 16; ++y) {
                for (unsigned x = column * 10; x < column * 10 + 10; ++x) {
                    std::uint32_t pixel = fromPage.at(x, y);
                    // One pixel of exactly the background colour is enough, since smoothing alters
                    // only the pixels a glyph touches.
                    background = background || pixel == vga[cell.background];
                    // Glyphs are smoothed: a pixel nearer the foreground than the background will do.
                    foreground = foreground || distance(pixel, vga[cell.foreground]) < distance(pixel, vga[cell.background]);
                    differs = differs || pixel != fromScreen.at(x, y);
                }
            }
            EXPECT_FALSE(differs) << "row " << row + 1 << " column " << column + 1;
            bool solid = static_cast<unsigned char>(cell.glyph) == 0xDB;   // the full block has no background showing
            EXPECT_TRUE(background || solid) << "row " << row + 1 << " column " << column + 1 << " background";
            // Gathers the distinct colours of the cell for the message, to show whether the glyph
            // is missing or drawn in a wrong colour.
            if (!foreground) {
                std::set<std::uint32_t> seen;
                for (unsigned y = unsigned(row) * 16; y < unsigned(row) * 16 + 16; ++y)
                    for (unsigned x = column * 10; x < column * 10 + 10; ++x) seen.insert(fromPage.at(x, y));
                std::ostringstream colours;
                for (std::uint32_t c : seen) colours << std::hex << c << " ";
                ADD_FAILURE() << "row " << row + 1 << " column " << column + 1 << " '" << cell.glyph << "' fg "
                              << int(cell.foreground) << " bg " << int(cell.background) << ": " << colours.str();
            }
        }
    }
}

}  // namespace
