/*
 * Runs another program and waits for it, returning its exit status, or -1 when none could be had.
 * The flush and restore hooks run before the fork, and the resume hooks run afterwards even when
 * the start failed.
 */
#include "platform/host/process.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host/hooks.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"

namespace {

void keepCallerOutOfChild() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (!hostFdIsCallerLine(fd)) continue;
        int replacement = terminalActive() ? terminalFd() : ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // dup2 leaves close-on-exec off on the new descriptor, so it survives the exec.
        if (replacement >= 0 && replacement != fd) dup2(replacement, fd);
    }
}

}  // namespace

int hostRunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    hostRunFlushHooks();
    hostRunRestoreHooks();
    hostHoldInterrupts(true);

    // The child reports a failed exec through a pipe that a successful one closes.
    int report[2];
    int status = -1;
    if (!args.empty() && pipe2(report, O_CLOEXEC) == 0) {
        pid_t pid = fork();
        if (pid == 0) {
            hostResetSignalsForChild();
            keepCallerOutOfChild();
            execvp(argv[0], argv.data());
            int err = errno;
            ssize_t ignored = ::write(report[1], &err, sizeof err);
            (void)ignored;
            // _exit skips the atexit handlers inherited from the parent.
            _exit(127);
        }
        ::close(report[1]);
        // The parent's write end is closed by now; otherwise the read would never reach end of
        // file.
        if (pid > 0) {
            int err = 0;
            ssize_t got;
            do {
                got = ::read(report[0], &err, sizeof err);
            } while (got < 0 && errno == EINTR);
            int raw = 0;
            pid_t done;
            do {
                done = waitpid(pid, &raw, 0);
            } while (done < 0 && errno == EINTR);
            // No bytes read means the exec succeeded. Death by signal 9 gives 128 + 9 = 137.
            if (got <= 0 && done == pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
        }
        ::close(report[0]);
    }

    hostHoldInterrupts(false);
    hostRunResumeHooks();
    return status;
}
