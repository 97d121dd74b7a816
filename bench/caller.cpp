// One whole call from the caller's end, for timing from outside (farm-bench)
// or counting under a tool (cachegrind): the program runs in a BBS directory
// with a socket as its standard input and output, the way a BBS runs a
// native door, and this side answers it as a caller would: "N" at the
// more-prompt, a line at the oneliner prompt, then reads to the end.
//
//   caller setup DIR [HEADER] [internal]
//       makes DIR a BBS directory with a DOOR.SYS call on COM1 (the demo's
//       header screen, or HEADER; about 1 MB of the art corpus for "1mb";
//       the UART driver with "internal")
//   caller run DIR PROGRAM [ARGS...]
//       one call of PROGRAM (veltor, or `cat VELTOR.1` as the yardstick)
//
// The caller's side costs a few system calls per read, the same for the
// door and for the yardstick.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support.h"

namespace {

namespace fs = std::filesystem;

int setup(const fs::path& dir, const std::string& header, bool internal) {
    std::string screen = header == "1mb" ? bench::megabyteOfArt()
                         : header.empty() ? bench::readFile(fs::path(VELTOR_DEMO_DIR) / "DATA" / "VELTOR.1")
                                          : bench::readFile(header);
    bench::writeBbsDirectory(dir, screen, internal);
    return 0;
}

int run(const fs::path& dir, char** argv) {
    std::vector<std::string> args;
    for (char** a = argv; *a; ++a) args.emplace_back(*a);
    int caller = -1;
    pid_t pid = bench::startOnSocket(args, dir, caller);
    if (pid < 0) return 2;
    std::string got;
    std::size_t moreFrom = 0, promptFrom = 0;
    bool answered = false, typed = false;
    while (bench::receiveSome(caller, got, 30000)) {
        // Only the tail matters for the prompts: keep what a search needs.
        if (!answered && bench::arrived(got, moreFrom, "(N)on-stop ? ")) {
            answered = true;
            if (write(caller, "N", 1) != 1) break;
        }
        if (!typed && bench::arrived(got, promptFrom, "to abort and return")) {
            typed = true;
            const char line[] = "A line from the bench\r";
            if (write(caller, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1)) break;
        }
        if (got.size() > (1 << 20)) {
            std::size_t drop = got.size() - 64;
            got.erase(0, drop);
            moreFrom = moreFrom > drop ? moreFrom - drop : 0;
            promptFrom = promptFrom > drop ? promptFrom - drop : 0;
        }
    }
    close(caller);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (argc >= 3 && std::strcmp(argv[1], "setup") == 0)
        return setup(argv[2], argc > 3 ? argv[3] : "", argc > 4 && std::strcmp(argv[4], "internal") == 0);
    if (argc >= 4 && std::strcmp(argv[1], "run") == 0) return run(argv[2], argv + 3);
    std::fprintf(stderr, "usage: caller setup DIR [HEADER|1mb] [internal] | run DIR PROGRAM [ARGS...]\n");
    return 2;
}
