#include <iostream>
#include <string_view>

#include "door/oneliner.h"
#include "door/usage.h"
#include "platform/system.h"
#include "version/version.h"

namespace {

int writeAndEnd(std::string_view text) {
    std::cout << text << std::flush;
    if (std::cout) return 0;
    std::cerr << "veltor: could not write to standard output\n";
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
