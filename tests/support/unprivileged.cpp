/*
 * Runs a test body in a forked child that has given up root and carries the text it returns back
 * through a pipe. The parent reads to the end of the pipe before it waits for the child, so a
 * result larger than the pipe's buffer cannot leave both waiting on each other.
 */
#include "support/unprivileged.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool dropPrivileges() {
    if (geteuid() != 0) return true;
    // The groups go first: once setuid has succeeded, the process may no longer change them.
    return setgroups(0, nullptr) == 0 && setgid(unprivilegedGid) == 0 && setuid(unprivilegedUid) == 0 &&
           geteuid() == unprivilegedUid;
}

std::string runUnprivileged(const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return "child: no pipe";
    pid_t pid = fork();
    if (pid < 0) return "child: no fork";
    if (pid == 0) {
        ::close(report[0]);
        std::string found = dropPrivileges() ? body() : "child: cannot drop privileges";
        const char* from = found.data();
        std::size_t left = found.size();
        while (left > 0) {
            ssize_t n = ::write(report[1], from, left);
            if (n <= 0) break;
            from += n;
            left -= static_cast<std::size_t>(n);
        }
        // _exit leaves out the exit handlers and the stdio buffers copied from the parent, which
        // would otherwise take effect twice.
        _exit(0);
    }
    ::close(report[1]);
    std::string found;
    char buffer[256];
    for (;;) {
        ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        found.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return "child: lost";
    }
    if (!WIFEXITED(status)) return "child: ended by signal " + std::to_string(WTERMSIG(status));
    return found;
}

void openDirectoryToAll(const std::string& path) { chmod(path.c_str(), 0755); }
