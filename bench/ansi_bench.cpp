// Throughput of the local ANSI interpreter on the art corpus, beside
// libvterm's on the same files in the same run. Our side draws on the test
// host's headless console, so no terminal is involved; libvterm keeps its
// screen in memory. libvterm reads UTF-8, so it is given each file with its
// code page 437 glyphs translated beforehand (outside the timing); both
// sides count the file's own bytes.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/screen/ansi.h"
#include "platform/console.h"
#include "support/testhost.h"

namespace {

namespace fs = std::filesystem;

// Code page 437 glyphs of the bytes that the console shows as pictures.
const char16_t cp437High[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

std::string toUtf8(const std::string& cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char16_t cp = cp437High[c - 0x80];
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

struct Corpus {
    std::vector<std::string> files;      // up to the first Ctrl-Z, as the display shows them
    std::vector<std::string> utf8Files;  // the same for libvterm
    std::int64_t bytes = 0;
};

const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus c;
        std::vector<fs::path> paths;
        for (const auto& e : fs::directory_iterator(VELTOR_ART_DIR "/art"))
            if (e.is_regular_file()) paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path& p : paths) {
            std::ifstream in(p, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes = bytes.substr(0, bytes.find('\x1a'));
            c.bytes += static_cast<std::int64_t>(bytes.size());
            c.utf8Files.push_back(toUtf8(bytes));
            c.files.push_back(std::move(bytes));
        }
        return c;
    }();
    return c;
}

void startOurs() {
    if (!testHostActive()) testHostInstall();
    testHostReset();
    ansiInit();
}

void newScreen() {
    ansiState = AnsiState{};
    consoleSetTextAttr(7);
    consoleClearScreen();
}

// The corpus through our interpreter, each file on a new screen, handed
// to it whole or (as the file display does) one character per call.
template <bool byteByByte>
void runOurs(benchmark::State& state) {
    const Corpus& c = corpus();
    startOurs();
    for (auto _ : state) {
        for (const std::string& file : c.files) {
            newScreen();
            if constexpr (byteByByte) {
                for (char ch : file) ansiWrite(std::string_view(&ch, 1));
            } else {
                ansiWrite(file);
            }
        }
        benchmark::DoNotOptimize(consoleCellAttr(1, 1));
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

void BM_Ours(benchmark::State& state) { runOurs<false>(state); }
BENCHMARK(BM_Ours);

void BM_OursByteByByte(benchmark::State& state) { runOurs<true>(state); }
BENCHMARK(BM_OursByteByByte);

struct Libvterm {
    Libvterm() {
        vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Libvterm() { vterm_free(vt); }
    VTerm* vt;
    VTermScreen* screen;
};

// The same corpus, as UTF-8, through libvterm.
template <bool byteByByte>
void runLibvterm(benchmark::State& state) {
    const Corpus& c = corpus();
    Libvterm t;
    for (auto _ : state) {
        for (const std::string& file : c.utf8Files) {
            vterm_screen_reset(t.screen, 1);
            if constexpr (byteByByte) {
                for (char ch : file) vterm_input_write(t.vt, &ch, 1);
            } else {
                vterm_input_write(t.vt, file.data(), file.size());
            }
            vterm_screen_flush_damage(t.screen);
        }
        VTermScreenCell cell;
        vterm_screen_get_cell(t.screen, VTermPos{0, 0}, &cell);
        benchmark::DoNotOptimize(cell);
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

void BM_Libvterm(benchmark::State& state) { runLibvterm<false>(state); }
BENCHMARK(BM_Libvterm);

void BM_LibvtermByteByByte(benchmark::State& state) { runLibvterm<true>(state); }
BENCHMARK(BM_LibvtermByteByByte);

}  // namespace

BENCHMARK_MAIN();
