#include "platform/host/hooks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <vector>

#include "platform/host/keyboard.h"

namespace {

std::vector<void (*)()> boundaryHooks;
std::vector<void (*)()> signalHooks;
std::vector<void (*)(std::int64_t)> outputWaitHooks;
std::vector<void (*)()> resumeHooks;
std::vector<void (*)()> flushHooks;
std::vector<bool (*)()> beforeWaitHooks;
std::vector<bool (*)()> hangupHooks;
std::vector<int> watchedFds;
std::vector<int> lineFds;
bool inBoundary = false;
bool programEnding = false;
// Key checks between two rounds of the hooks; a key or signal waits at most
// this many checks (microseconds while text flows), and a wait looks at once.
constexpr int keyChecksPerRound = 32;
int keyChecksLeft = 0;

// Restore hooks are read from signal handlers: a fixed table, filled before
// its count is published, and a flag per hook so each runs once per way out.
constexpr int maxRestoreHooks = 32;
void (*restoreHooks[maxRestoreHooks])();
std::atomic<bool> restoreDone[maxRestoreHooks];
std::atomic<int> restoreCount{0};

template <typename T>
void addOnce(std::vector<T>& list, T item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

struct BoundaryGuard {
    BoundaryGuard() { inBoundary = true; }
    ~BoundaryGuard() { inBoundary = false; }
};

// The device behind a descriptor: a terminal reached through /dev/tty shows
// the inode of /dev/tty, so ask the tty layer for its real device.
bool sameOpenThing(int a, int b) {
    struct stat sa{}, sb{};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) {
        unsigned int da = 0, db = 0;
        dev_t ra = sa.st_rdev, rb = sb.st_rdev;
        if (ioctl(a, TIOCGDEV, &da) == 0) ra = da;
        if (ioctl(b, TIOCGDEV, &db) == 0) rb = db;
        return ra == rb;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void hostAddBoundaryHook(void (*hook)()) { addOnce(boundaryHooks, hook); }

void hostBoundary() {
    if (inBoundary) return;     // a hook that calls back into the platform
    keyChecksLeft = keyChecksPerRound;
    {
        BoundaryGuard guard;
        for (std::size_t i = 0; i < boundaryHooks.size(); ++i) boundaryHooks[i]();
    }
    for (std::size_t i = 0; i < signalHooks.size(); ++i) signalHooks[i]();
}

void hostAddSignalHook(void (*hook)()) { addOnce(signalHooks, hook); }

void hostAddOutputWaitHook(void (*hook)(std::int64_t stalledMs)) { addOnce(outputWaitHooks, hook); }

void hostRunOutputWaitHooks(std::int64_t stalledMs) {
    for (std::size_t i = 0; i < outputWaitHooks.size(); ++i) outputWaitHooks[i](stalledMs);
}

void hostKeyCheckBoundary() {
    if (--keyChecksLeft > 0) return;
    hostBoundary();
}

void hostKeyChecksRestart() { keyChecksLeft = 0; }

int hostKeyChecksPass() {
    int passed = keyChecksLeft > 1 ? keyChecksLeft - 1 : 0;
    keyChecksLeft -= passed;
    return passed;
}

void hostAddRestoreHook(void (*hook)()) {
    int count = restoreCount.load();
    for (int i = 0; i < count; ++i) {
        if (restoreHooks[i] == hook) return;
    }
    if (count == maxRestoreHooks) return;
    restoreHooks[count] = hook;
    restoreDone[count].store(false);
    restoreCount.store(count + 1);
}

void hostRunRestoreHooks() {
    for (int i = restoreCount.load() - 1; i >= 0; --i) {
        if (!restoreDone[i].exchange(true)) restoreHooks[i]();
    }
}

void hostAddFlushHook(void (*hook)()) { addOnce(flushHooks, hook); }

void hostRunFlushHooks() {
    for (auto hook : flushHooks) hook();
}

void hostAddResumeHook(void (*hook)()) { addOnce(resumeHooks, hook); }

void hostRunResumeHooks() {
    for (auto hook : resumeHooks) hook();
    for (int i = 0; i < restoreCount.load(); ++i) restoreDone[i].store(false);
}

void hostAddBeforeWaitHook(bool (*hook)()) { addOnce(beforeWaitHooks, hook); }

bool hostPrepareWait() {
    bool ready = false;
    for (auto hook : beforeWaitHooks) ready = hook() || ready;
    return ready;
}

void hostWatchFd(int fd) { addOnce(watchedFds, fd); }

void hostUnwatchFd(int fd) {
    watchedFds.erase(std::remove(watchedFds.begin(), watchedFds.end(), fd), watchedFds.end());
}

bool hostPollInput(int alsoFd, int maxMs) {
    bool ready = hostPrepareWait();
    ready = localKeyReady() || ready;
    std::vector<pollfd> fds;
    for (int fd : watchedFds) fds.push_back({fd, POLLIN, 0});
    if (alsoFd >= 0) fds.push_back({alsoFd, POLLIN, 0});
    int n = poll(fds.data(), fds.size(), ready ? 0 : std::max(maxMs, 0));
    if (n > 0) {
        // A descriptor closed behind our back would wake every poll at once.
        for (const auto& p : fds) {
            if (p.revents & POLLNVAL) hostUnwatchFd(p.fd);
        }
    }
    return n > 0 || (n < 0 && errno == EINTR) || ready;
}

bool hostInputReady() {
    if (hostPrepareWait() || localKeyReady()) return true;
    std::vector<pollfd> fds;
    for (int fd : watchedFds) fds.push_back({fd, POLLIN, 0});
    return !fds.empty() && poll(fds.data(), fds.size(), 0) > 0;
}

void hostRegisterLineFd(int fd) { addOnce(lineFds, fd); }

void hostUnregisterLineFd(int fd) {
    lineFds.erase(std::remove(lineFds.begin(), lineFds.end(), fd), lineFds.end());
}

bool hostFdIsCallerLine(int fd) {
    // A file is never anyone's line (a host's log on standard output and
    // error, say): what goes there is the sysop's to read.
    struct stat st{};
    if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;
    for (int line : lineFds) {
        if (line == fd || sameOpenThing(line, fd)) return true;
    }
    return false;
}

void hostAddHangupHook(bool (*hook)()) { addOnce(hangupHooks, hook); }

bool hostOfferHangup() {
    for (auto hook : hangupHooks) {
        if (hook()) return true;
    }
    return false;
}

void hostSetProgramEnding(bool ending) { programEnding = ending; }

bool hostProgramEnding() { return programEnding; }
