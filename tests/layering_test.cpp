// The include rules of the layers, read from the sources: door -> kit ->
// platform services -> PC models -> host. The build's include views stop
// most crossings already; this names the rule that a file breaks, and
// covers what the views let through (the door's narrower set, a service
// header that would drag a model or the host into the kit's view, POSIX
// headers above the platform).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lists the build makes its views from (CMakeLists.txt), words apart.
std::set<std::string, std::less<>> wordsOf(std::string_view words) {
    std::set<std::string, std::less<>> set;
    std::size_t at = 0;
    while (at < words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string_view::npos) end = words.size();
        if (end > at) set.emplace(words.substr(at, end - at));
        at = end + 1;
    }
    return set;
}
// What a DOS program calls itself: files, parameters, halt, random, and the
// run-time's string and control-character types.
const std::set<std::string, std::less<>> runTimeHeaders = wordsOf(VELTOR_RUNTIME_HEADERS);
// What the kit calls: the services, and the types they speak.
const std::set<std::string, std::less<>> serviceHeaders = wordsOf(VELTOR_SERVICE_HEADERS);
constexpr std::string_view hostInterface = "platform/host/host.h";
// The program's version, which the door's main answers --version with.
constexpr std::string_view versionHeader = "version/version.h";

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool inPlatformTop(std::string_view path) {
    return startsWith(path, "platform/") && path.find('/', 9) == std::string_view::npos;
}

// Why `file` may not include `header` (quoted, from the source root, or in
// angle brackets from the system); "" when it may.
std::string ruleBroken(std::string_view file, std::string_view header, bool angle) {
    bool cOrPosix = angle && endsWith(header, ".h");
    if (angle) {
        if (cOrPosix && (startsWith(file, "door/") || startsWith(file, "kit/") || startsWith(file, "platform/pc/")))
            return "only the platform's services and host call the C library or POSIX";
        if (cOrPosix && startsWith(file, "wall/") && file != "wall/veltor-wall.cpp")
            return "veltor-wall's commands run on the door's run-time; only its main calls POSIX";
        return "";
    }
    if (header.find("..") != std::string_view::npos) return "includes are named from the source root";
    if (startsWith(file, "door/")) {
        if (startsWith(header, "door/") || startsWith(header, "kit/") || runTimeHeaders.count(header) ||
            header == versionHeader)
            return "";
        return "the door includes the kit, the run-time headers (dos, dosfind, system, shortstring, controlchars) "
               "and version/version.h";
    }
    if (startsWith(file, "wall/")) {
        if (startsWith(header, "wall/") || startsWith(header, "door/") || startsWith(header, "kit/") ||
            runTimeHeaders.count(header) || header == "version/version.h")
            return "";
        return "veltor-wall includes itself, the door, the kit and the run-time headers";
    }
    if (startsWith(file, "kit/")) {
        if (startsWith(header, "kit/") || serviceHeaders.count(header)) return "";
        return "the kit includes itself and the service headers";
    }
    if (startsWith(file, "platform/host/")) {
        if (startsWith(header, "platform/host/")) return "";
        return "the host includes only platform/host/";
    }
    if (startsWith(file, "platform/pc/")) {
        if (startsWith(header, "platform/pc/") || header == hostInterface || header == "platform/registers.h") return "";
        return "a model includes models, platform/host/host.h and platform/registers.h";
    }
    if (inPlatformTop(file)) {
        if (serviceHeaders.count(header)) return "";
        if (endsWith(file, ".h")) return "a service header includes only service headers (the kit sees them)";
        if (startsWith(header, "platform/pc/") || header == hostInterface) return "";
        return "a service includes services, models and platform/host/host.h";
    }
    return "";
}

struct Include {
    std::string header;
    bool angle = false;
};

std::vector<Include> includesOf(const fs::path& file) {
    std::vector<Include> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#') continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
        at = line.find_first_not_of(" \t", at + 7);
        if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) continue;
        char close = line[at] == '"' ? '"' : '>';
        std::size_t end = line.find(close, at + 1);
        if (end == std::string::npos) continue;
        found.push_back({line.substr(at + 1, end - at - 1), close == '>'});
    }
    return found;
}

TEST(IncludeRules, CrossingsAreNamed) {
    struct Case {
        const char* file;
        const char* header;
        bool angle;
        bool allowed;
    };
    const Case cases[] = {
        {"door/oneliner.cpp", "kit/core/door.h", false, true},
        {"door/oneliner.cpp", "platform/system.h", false, true},
        {"door/listfiles.cpp", "platform/dosfind.h", false, true},
        {"door/oneliner.cpp", "platform/console.h", false, false},
        {"door/listfiles.cpp", "platform/host/host.h", false, false},
        {"door/main.cpp", "version/version.h", false, true},
        {"kit/core/startup.cpp", "version/version.h", false, false},
        {"kit/core/input.cpp", "platform/console.h", false, true},
        {"kit/core/input.cpp", "door/oneliner.h", false, false},
        {"kit/core/input.cpp", "platform/host/lines.h", false, false},
        {"kit/comm/uart.cpp", "platform/pc/uart8250.h", false, false},
        {"kit/core/input.cpp", "../../platform/host/lines.h", false, false},
        {"kit/core/input.cpp", "unistd.h", true, false},
        {"kit/core/input.cpp", "string", true, true},
        {"platform/console.cpp", "platform/host/host.h", false, true},
        {"platform/console.cpp", "platform/host/terminal.h", false, false},
        {"platform/console.cpp", "platform/pc/video_memory.h", false, true},
        {"platform/console.cpp", "kit/core/door.h", false, false},
        {"platform/console.h", "platform/pc/video_memory.h", false, false},
        {"platform/dos.cpp", "sys/stat.h", true, true},
        {"platform/pc/fossil.cpp", "platform/host/host.h", false, true},
        {"platform/pc/fossil.cpp", "platform/ports.h", false, false},
        {"platform/pc/fossil_driver.h", "platform/registers.h", false, true},
        {"platform/host/lines.cpp", "platform/host/hooks.h", false, true},
        {"platform/host/lines.cpp", "platform/system.h", false, false},
        {"platform/host/speaker.cpp", "platform/pc/video_memory.h", false, false},
        {"platform/host/terminal.cpp", "termios.h", true, true},
        {"wall/wall.cpp", "door/store.h", false, true},
        {"wall/wall.cpp", "platform/host/cp437.h", false, false},
        {"wall/wall.cpp", "unistd.h", true, false},
        {"wall/veltor-wall.cpp", "unistd.h", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruleBroken(c.file, c.header, c.angle).empty(), c.allowed) << c.file << " -> " << c.header;
    }
}

TEST(IncludeRules, TheSourcesKeepThem) {
    const fs::path root = VELTOR_SOURCE_DIR;
    std::vector<std::string> broken;
    int files = 0;
    for (const char* top : {"door", "kit", "platform", "wall"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
            ++files;
            std::string file = fs::relative(path, root).generic_string();
            for (const Include& inc : includesOf(path)) {
                std::string why = ruleBroken(file, inc.header, inc.angle);
                if (why.empty() && !inc.angle && !fs::exists(root / inc.header)) why = "no such file from the source root";
                if (!why.empty()) broken.push_back(file + " includes " + inc.header + ": " + why);
            }
        }
    }
    EXPECT_GT(files, 50);
    std::sort(broken.begin(), broken.end());
    std::string report;
    for (const std::string& line : broken) report += line + "\n";
    EXPECT_TRUE(broken.empty()) << report;
}

// The kit's units (a .h/.cpp pair, or a lone header) that lie on an include
// circle: a unit depends on another when either of its files includes the
// other's header.
std::set<std::string> kitUnitsOnCircles(const fs::path& root) {
    std::map<std::string, std::set<std::string>> deps;
    for (const auto& entry : fs::recursive_directory_iterator(root / "kit")) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
        std::string file = fs::relative(path, root).generic_string();
        std::string unit = file.substr(0, file.rfind('.'));
        std::set<std::string>& to = deps[unit];
        for (const Include& inc : includesOf(path)) {
            if (inc.angle || !startsWith(inc.header, "kit/")) continue;
            std::string other = inc.header.substr(0, inc.header.rfind('.'));
            if (other != unit) to.insert(other);
        }
    }
    std::map<std::string, std::set<std::string>> reaches;
    for (const auto& [unit, direct] : deps) {
        std::set<std::string>& seen = reaches[unit];
        std::function<void(const std::string&)> visit = [&](const std::string& from) {
            auto it = deps.find(from);
            if (it == deps.end()) return;
            for (const std::string& next : it->second)
                if (seen.insert(next).second) visit(next);
        };
        visit(unit);
    }
    std::set<std::string> onCircles;
    for (const auto& [unit, reached] : reaches)
        if (reached.count(unit)) onCircles.insert(unit);
    return onCircles;
}

// One circle is meant: the page pause asks input for a key in the middle of
// output, and input echoes through output. Any other would be a unit that
// reaches up to what calls it (a reader including the dispatcher of drop
// files, a unit the key wait calls including what calls the key wait).
TEST(IncludeCircles, TheKitsOnlyCircleIsInputAndOutput) {
    EXPECT_EQ(kitUnitsOnCircles(VELTOR_SOURCE_DIR), (std::set<std::string>{"kit/core/input", "kit/core/output"}));
}

}  // namespace
