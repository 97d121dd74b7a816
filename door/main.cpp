#include <cstdio>
#include <string_view>

#include "door/oneliner.h"
#include "door/usage.h"
#include "platform/system.h"
#include "version/version.h"

namespace {

// Through stdio rather than the stream library, whose start-up every call
// of the door would pay for (the program is linked statically).
int writeAndEnd(std::string_view text) {
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written) return 0;
    std::fputs("veltor: could not write to standard output\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A sysop's --help or --version is answered before the run-time starts,
    // so no file is looked for and the terminal is left as it is. Only the
    // whole first argument counts: a BBS's switches (veltor 2 /P...) and the
    // sysop-keys box (veltor /?) reach the door as they always have.
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") return writeAndEnd(doorUsage);
    if (first == "--version") return writeAndEnd(versionLine("veltor") + "\n");
    return runProgram(argc, argv, onelinerMain);
}
