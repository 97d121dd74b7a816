#include "platform/host/signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

#include "platform/host/hooks.h"

namespace {

volatile std::sig_atomic_t pendingEnd = 0;
volatile std::sig_atomic_t pendingHangup = 0;
int wakePipe[2] = {-1, -1};
bool installed = false;

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previousFatal[sizeof fatalSignals / sizeof fatalSignals[0]];
struct sigaction previousInt, previousQuit;

void wake() {
    if (wakePipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = ::write(wakePipe[1], &byte, 1);
        (void)ignored;
    }
}

void onEndSignal(int sig) {
    int saved = errno;
    pendingEnd = sig;
    wake();
    errno = saved;
}

void onHangup(int) {
    int saved = errno;
    pendingHangup = 1;
    wake();
    errno = saved;
}

// Puts the terminal back, then lets the signal take the action it had before
// ours (the default, or a sanitizer's report): the raise is delivered as soon
// as this handler returns, and a faulting instruction faults again.
void onFatal(int sig) {
    hostRunRestoreHooks();
    for (std::size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i) {
        if (fatalSignals[i] == sig) sigaction(sig, &previousFatal[i], nullptr);
    }
    raise(sig);
}

void setHandler(int sig, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;    // no SA_RESTART: a blocking call returns EINTR
    sigaction(sig, &action, previous);
}

}  // namespace

void hostInstallSignals() {
    if (installed) return;
    installed = true;
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    setHandler(SIGINT, onEndSignal, nullptr);
    setHandler(SIGTERM, onEndSignal, nullptr);
    setHandler(SIGHUP, onHangup, nullptr);
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i) {
        setHandler(fatalSignals[i], onFatal, &previousFatal[i]);
    }
}

bool hostSignalsInstalled() { return installed; }

int hostTakeEndSignal() {
    int sig = pendingEnd;
    pendingEnd = 0;
    return sig;
}

bool hostTakeHangupSignal() {
    bool hangup = pendingHangup != 0;
    pendingHangup = 0;
    return hangup;
}

int hostSignalWakeFd() { return wakePipe[0]; }

void hostDrainSignalWake() {
    if (wakePipe[0] < 0) return;
    char buffer[64];
    while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

void hostHoldInterrupts(bool hold) {
    if (hold) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &previousInt);
        sigaction(SIGQUIT, &ignore, &previousQuit);
    } else {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGQUIT, &previousQuit, nullptr);
    }
}

void hostResetSignalsForChild() {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGILL, SIGFPE,
                    SIGABRT}) {
        signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
