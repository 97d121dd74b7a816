#include "platform/system.h"

#include <csignal>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/idle.h"
#include "platform/ports.h"

ExitProc exitProc = nullptr;
int exitCode = 0;

namespace {

// Unwinds from halt or runError to the program runner; nothing else catches it.
struct ProgramEnd {};
// Unwinds out of one exit handler that itself called halt or runError, back
// to the loop of the chain, which goes on with the rest of it.
struct ChainAbort {};

// A handler that keeps putting itself back would never let the chain end.
constexpr int maxExitHandlerCalls = 1000;

std::vector<std::string> params = {"veltor"};
bool chainRunning = false;
bool ending = false;
int errorNumber = 0;
int endSignal = 0;
bool signalledWhileEnding = false;
std::string lastReport;
std::uint32_t randSeed = 0;

void runExitChain() {
    ending = true;
    hostSetProgramEnding(true);
    chainRunning = true;
    int calls = 0;
    while (exitProc != nullptr && calls < maxExitHandlerCalls) {
        ExitProc handler = exitProc;
        exitProc = nullptr;
        ++calls;
        try {
            handler();
        } catch (const ChainAbort&) {
            // The handler ended early; whatever it left in exitProc runs next.
        }
    }
    exitProc = nullptr;
    chainRunning = false;
}

const char* errorText(int number) {
    switch (number) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 100: return "read past end of file";
    case 101: return "disk write error";
    case 102: return "file not assigned";
    case 103: return "file not open";
    case 104: return "file not open for input";
    case 105: return "file not open for output";
    case 203: return "heap overflow";
    default: return "";
    }
}

void writeReport() {
    if (errorNumber == 0) return;
    lastReport = runtimeErrorReport(errorNumber);
    consoleWriteLine(lastReport);
}

// The end of every run: the chain, then the report of a run-time error.
void finishProgram() {
    if (!ending) runExitChain();
    writeReport();
    errorNumber = 0;
}

[[noreturn]] void endProgram() {
    finishProgram();
    throw ProgramEnd{};
}

// Pending signals, at the end of every boundary. Each of them cuts short
// any wait for the caller to take output. Once the program is ending a
// SIGTERM or SIGINT no longer halts it; a hang-up still drops its line, so
// that nothing waits on a caller who has gone, and is noted for the waits
// of the ending that ask.
void actOnSignals() {
    bool hangup = hostTakeHangupSignal();
    int sig = hostTakeEndSignal();
    if (hangup || sig != 0) linesAbandonOutput();
    if ((hangup || sig != 0) && ending) signalledWhileEnding = true;
    if (hangup && !hostOfferHangup() && !ending) runtimeHaltBySignal(SIGHUP, 0);
    if (sig != 0 && !ending) runtimeHaltBySignal(sig, 128 + sig);
}

void writeBenchReport() {
    std::string name = getEnv("DOOR_BENCH_REPORT");
    if (name.empty()) return;
    if (std::FILE* f = std::fopen(name.c_str(), "w")) {
        std::fprintf(f, "wakeups %ld\n", platformWakeups());
        std::fclose(f);
    }
}

}  // namespace

// --- Exit chain ---------------------------------------------------------------

void halt(int code) {
    exitCode = code;
    if (chainRunning) throw ChainAbort{};
    endProgram();
}

void runtimeHaltBySignal(int signalNumber, int code) {
    endSignal = signalNumber;
    halt(code);
}

int runErrorNumber() { return errorNumber; }

std::string runErrorText(int number) { return errorText(number); }

std::string endSignalName() {
    switch (endSignal) {
    case 0: return "";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return std::to_string(endSignal);
    }
}

bool signalWhileEnding() { return signalledWhileEnding; }

void runError(int number) {
    exitCode = number;
    errorNumber = number;
    if (chainRunning) throw ChainAbort{};
    endProgram();
}

bool runtimeRunGuarded(const std::function<void()>& body) {
    try {
        body();
        return false;
    } catch (const ProgramEnd&) {
        return true;
    } catch (const std::bad_alloc&) {
        // Out of memory: unwound already, so the chain runs after the fact.
        try {
            runError(203);
        } catch (const ProgramEnd&) {
        }
        return true;
    }
}

bool runtimeEnding() { return ending; }

void runtimeBeginRun() {
    chainRunning = false;
    signalledWhileEnding = false;
    ending = false;
    hostSetProgramEnding(false);
    errorNumber = 0;
    endSignal = 0;
}

void runtimeReset() {
    exitProc = nullptr;
    exitCode = 0;
    chainRunning = false;
    ending = false;
    hostSetProgramEnding(false);
    errorNumber = 0;
    endSignal = 0;
    signalledWhileEnding = false;
    lastReport.clear();
    hostAddSignalHook(actOnSignals);
}

std::string runtimeLastReport() { return lastReport; }

std::string runtimeErrorReport(int number) {
    std::string report = "Runtime error " + std::to_string(number);
    const char* text = errorText(number);
    if (*text) report += std::string(": ") + text;
    return report;
}

void runtimeSetParams(std::string_view programName, const std::vector<std::string>& list) {
    params.assign(1, std::string(programName));
    params.insert(params.end(), list.begin(), list.end());
}

int runProgram(int argc, char** argv, void (*body)()) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    runtimeSetParams(argc > 0 ? argv[0] : "veltor", args);
    runtimeReset();

    hostStartProgram();
    consoleInit();
    portsInit();

    bool ended = runtimeRunGuarded(body);
    if (!ended) {
        runtimeRunGuarded(finishProgram);
    }
    // After the chain nothing may end the program a second time.
    runtimeRunGuarded([] {
        consoleAtExit();
        hostSpeakerClose(hostMilliseconds());
    });
    hostRunFlushHooks();
    hostRunRestoreHooks();
    writeBenchReport();
    return exitCode;
}

// --- Command line and environment ---------------------------------------------

int paramCount() { return static_cast<int>(params.size()) - 1; }

std::string paramStr(int index) {
    if (index < 0 || index >= static_cast<int>(params.size())) return "";
    return params[static_cast<std::size_t>(index)];
}

std::string getEnv(std::string_view name) { return hostEnv(name); }

// --- Code page 437 and UTF-8 ------------------------------------------------------

std::string dosTextToUtf8(std::string_view text) { return cp437TextToUtf8(text); }

std::string utf8ToDosText(std::string_view text) {
    std::string out(text.size() + 1, '\0');
    Utf8Input state;
    std::size_t n = utf8DecodeToCp437(state, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                      reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(n);
    // A character the text cut short at its end.
    if (state.length != 0) out += '?';
    return out;
}

// --- Random numbers -------------------------------------------------------------

void randomize() {
    // The time of day in hundredths, as the DOS clock gives it.
    randSeed = static_cast<std::uint32_t>(hostTimeOfDayMs() / 10);
    randSeed = randSeed * 2654435761u + static_cast<std::uint32_t>(hostMilliseconds());
}

std::uint32_t random(std::uint32_t bound) {
    randSeed = randSeed * 134775813u + 1;
    if (bound == 0) return 0;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(randSeed) * bound) >> 32);
}
