/*
 * Prepares a directory, starts a program in it and follows what the program sends. The directory
 * must be filled before startOnSocket, which makes it the child's current directory. After that a
 * caller alternates receiveSome, which lengthens its text, with arrived, which searches that text
 * from an offset the caller also keeps. Nothing is stored here between calls, so closing the
 * descriptor and waiting for the child are left to the caller.
 */
#include "bench/support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace bench {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string megabyteOfArt() {
    std::vector<std::string> pieces;
    for (const auto& entry : fs::directory_iterator(fs::path(VELTOR_ART_DIR) / "art")) {
        std::string art = readFile(entry.path());
        // Without a mark, find gives npos and substr keeps the whole file.
        art = art.substr(0, art.find('\x1A'));
        if (!art.empty()) pieces.push_back(art);
    }
    std::string all;
    // Adds whole rounds of the pieces and then cuts: pieces of 300,000 bytes in total make four
    // rounds, 1,200,000 bytes, cut to 1,000,000. The last piece may therefore end in mid-sequence.
    while (all.size() < 1'000'000)
        for (const std::string& p : pieces) all += p;
    all.resize(1'000'000);
    return all;
}

void writeBbsDirectory(const fs::path& dir, const std::string& header, bool internal) {
    fs::create_directories(dir);
    writeFile(dir / "RENEGADE.DAT", std::string(9471, '\0'));
    writeFile(dir / "VELTOR.CFG", std::string("BBSTYPE DOORSYS\r\nBBSNAME Bench BBS\r\n") +
                                      (internal ? "INTERNAL\r\n" : ""));
    writeFile(dir / "DOOR.SYS",
              "COM1:\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nBench Caller\r\n"
              "\r\n\r\n\r\n\r\n100\r\n0\r\n\r\n\r\n60\r\nGR\r\n");
    writeFile(dir / "VELTOR.dat", "");
    writeFile(dir / "VELTOR.1", header);
}

pid_t startOnSocket(const std::vector<std::string>& argv, const fs::path& dir, int& callerFd) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(sv[1], 0);
        dup2(sv[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(sv[0]);
        // Descriptors 0 and 1 now hold this end, so the stream ends for the caller once the
        // program is gone.
        close(sv[1]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        unsetenv("DOOR_COM1");
        setenv("DOOR_LOCAL", "none", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when the program could not be started; _exit leaves the parent's copied
        // stdio buffers unflushed.
        _exit(127);
    }
    // If the parent kept this end open, its reads would never see the end of the stream.
    close(sv[1]);
    callerFd = sv[0];
    return pid;
}

bool receiveSome(int fd, std::string& into, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // Waits for the first bytes only, then takes what one read gives, up to 64 KB.
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool arrived(const std::string& got, std::size_t& from, const char* text) {
    if (got.find(text, from) != std::string::npos) return true;
    std::size_t keep = std::strlen(text);
    // With a text of 19 characters and 100 bytes received, the next search starts at 81. A caller
    // that erases the front of `got` must lower `from` by as much.
    from = got.size() > keep ? got.size() - keep : 0;
    return false;
}

double cpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    // Stays 0 when the process has no readable entry in /proc.
    long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e9;
}

}  // namespace bench
