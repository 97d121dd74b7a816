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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string megabyteOfArt() {
    std::vector<std::string> pieces;
    for (const auto& entry : fs::directory_iterator(fs::path(VELTOR_ART_DIR) / "art")) {
        std::string art = readFile(entry.path());
        art = art.substr(0, art.find('\x1A'));
        if (!art.empty()) pieces.push_back(art);
    }
    std::string all;
    while (all.size() < 1'000'000)
        for (const std::string& p : pieces) all += p;
    all.resize(1'000'000);
    return all;
}

int setup(const fs::path& dir, const std::string& header, bool internal) {
    fs::create_directories(dir);
    writeFile(dir / "RENEGADE.DAT", std::string(9471, '\0'));
    writeFile(dir / "VELTOR.CFG", std::string("BBSTYPE DOORSYS\r\nBBSNAME Bench BBS\r\n") +
                                      (internal ? "INTERNAL\r\n" : ""));
    writeFile(dir / "DOOR.SYS",
              "COM1:\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nBench Caller\r\n"
              "\r\n\r\n\r\n\r\n100\r\n0\r\n\r\n\r\n60\r\nGR\r\n");
    writeFile(dir / "VELTOR.dat", "");
    std::string screen = header == "1mb" ? megabyteOfArt()
                         : header.empty() ? readFile(fs::path(VELTOR_DEMO_DIR) / "DATA" / "VELTOR.1")
                                          : readFile(header);
    writeFile(dir / "VELTOR.1", screen);
    return 0;
}

bool seen(const std::string& got, std::size_t& from, const char* text) {
    if (got.find(text, from) != std::string::npos) return true;
    std::size_t keep = std::strlen(text);
    from = got.size() > keep ? got.size() - keep : 0;
    return false;
}

int run(const fs::path& dir, char** argv) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 2;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(sv[1], 0);
        dup2(sv[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(sv[0]);
        close(sv[1]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        unsetenv("DOOR_COM1");
        setenv("DOOR_LOCAL", "none", 1);
        execvp(argv[0], argv);
        _exit(127);
    }
    close(sv[1]);
    int caller = sv[0];
    std::string got;
    std::size_t moreFrom = 0, promptFrom = 0;
    bool answered = false, typed = false;
    static char buf[1 << 16];
    for (;;) {
        pollfd p{caller, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break;
        ssize_t n = read(caller, buf, sizeof buf);
        if (n <= 0) break;
        // Only the tail matters for the prompts: keep what a search needs.
        got.append(buf, static_cast<std::size_t>(n));
        if (!answered && seen(got, moreFrom, "(N)on-stop ? ")) {
            answered = true;
            if (write(caller, "N", 1) != 1) break;
        }
        if (!typed && seen(got, promptFrom, "to abort and return")) {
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
