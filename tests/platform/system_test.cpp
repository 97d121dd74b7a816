/*
 * Checks how a program starts, ends and runs others: the exit chain under halt, run-time errors,
 * signals and exhausted memory, then parameters, environment, random numbers and child programs.
 * Handlers leave letters in a shared trace, which shows the order they ran in. Most endings are
 * caught inside the test process by testRunUntilHalt; the signal tests fork and run the real
 * runProgram, and report back through pipes, files and the exit status.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/host/hooks.h"
#include "platform/idle.h"
#include "support/caller_endpoint.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

// Global because exit handlers are plain functions without arguments; SetUp empties it so that
// letters from one test don't reach the next.
std::string trace;

// Handlers written the way the kit writes them: keep the previous one and put
// it back as the last step.
ExitProc previousA, previousB, previousC;
void handlerA() { trace += "A"; exitProc = previousA; }
void handlerB() { trace += "B"; exitProc = previousB; }
void handlerC() { trace += "C"; exitProc = previousC; }
// Each step saves the current head before replacing it, so C leads to B, B to A, and A to whatever
// was there before. Running the chain therefore gives "CBA".
void installAbc() {
    previousA = exitProc; exitProc = handlerA;
    previousB = exitProc; exitProc = handlerB;
    previousC = exitProc; exitProc = handlerC;
}

// The link to the rest is back in place before halt, so the handlers behind it still run and 9
// replaces the earlier exit code.
void haltingAfterPassingOn() { trace += "H"; exitProc = previousB; halt(9); }
// Leaves exitProc untouched, so the handlers behind it are lost: a handler has to put its
// predecessor back itself for the chain to go on.
void haltingBeforePassingOn() { trace += "H"; halt(9); }
void errorInChain() { trace += "E"; exitProc = previousB; runError(101); }
// Would keep the chain going for ever; the test expects the run to end all the same, with code 1
// and an empty chain.
void stubborn() { trace += "S"; exitProc = stubborn; halt(1); }

class RunTime : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        trace.clear();
    }
    // Console rows count from 1, and the text has to fit within one row to be found.
    bool screenShows(std::string_view text) {
        for (int row = 1; row <= consoleRows(); ++row) {
            if (consoleRowText(row).find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(RunTime, HaltRunsTheChainLastInstalledFirst) {
    installAbc();
    EXPECT_EQ(testRunUntilHalt([] { halt(7); }), 7);
    EXPECT_EQ(trace, "CBA");
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(exitProc, nullptr);
    EXPECT_EQ(testLastRunErrorReport(), "");
}

TEST_F(RunTime, NormalReturnLeavesTheChainToTheProgramRunner) {
    installAbc();
    // -1 means the body returned without halting.
    EXPECT_EQ(testRunUntilHalt([] {}), -1);
    EXPECT_EQ(trace, "");
}

struct ChainCase {
    const char* what;
    void (*middle)();
    std::string trace;
    int code;
};

TEST_F(RunTime, HaltOrRunErrorInsideTheChainEnds) {
    const std::vector<ChainCase> cases = {
        {"halt after passing on: the rest runs", haltingAfterPassingOn, "CHA", 9},
        {"halt before passing on: the chain ends there", haltingBeforePassingOn, "CH", 9},
        {"run-time error: the rest runs, then the report", errorInChain, "CEA", 101},
        {"a handler that puts itself back each time", stubborn, "", 1},
    };
    for (const auto& c : cases) {
        trace.clear();
        previousA = exitProc = nullptr;
        // Built by hand as C, the case's handler, then A. previousB has to hold handlerA, since
        // that is what the middle handlers pass on to.
        exitProc = handlerA;
        previousB = exitProc;
        exitProc = c.middle;
        previousC = exitProc;
        exitProc = handlerC;
        EXPECT_EQ(testRunUntilHalt([] { halt(3); }), c.code) << c.what;
        // An empty trace means the number of rounds is left open.
        if (!c.trace.empty()) {
            EXPECT_EQ(trace, c.trace) << c.what;
        }
        EXPECT_EQ(exitProc, nullptr) << c.what;
    }
    // The report comes from the third case and outlives the plain halt of the fourth.
    EXPECT_EQ(testLastRunErrorReport(), "Runtime error 101: disk write error");
}

TEST_F(RunTime, RunErrorReportsOnTheLocalConsoleAfterTheChain) {
    // Static, because a lambda turned into a plain function pointer can't capture locals.
    static bool screenClearedFirst;
    screenClearedFirst = false;
    static ExitProc previous;
    previous = exitProc;
    exitProc = [] {
        consoleWriteLine("left by the program");
        // Clearing here proves the order: a report written before the chain ran would be wiped
        // along with this line.
        consoleClearScreen();
        screenClearedFirst = true;
        exitProc = previous;
    };
    EXPECT_EQ(testRunUntilHalt([] { runError(2); }), 2);
    EXPECT_TRUE(screenClearedFirst);
    EXPECT_EQ(testLastRunErrorReport(), "Runtime error 2: file not found");
    EXPECT_TRUE(screenShows("Runtime error 2: file not found"));
    EXPECT_FALSE(screenShows("left by the program"));
    EXPECT_EQ(exitCode, 2);
}

TEST_F(RunTime, OutOfMemoryIsHeapOverflow) {
    installAbc();
    // An escaping bad_alloc ends like runError(203), with the chain run and the report made.
    EXPECT_EQ(testRunUntilHalt([] { throw std::bad_alloc(); }), 203);
    EXPECT_EQ(trace, "CBA");
    EXPECT_EQ(testLastRunErrorReport(), "Runtime error 203: heap overflow");
}

TEST_F(RunTime, TheChainRunsBeforeTheStackUnwinds) {
    struct Guard {
        ~Guard() { trace += "~"; }
    };
    installAbc();
    testRunUntilHalt([] {
        Guard open;
        halt(0);
    });
    // The handlers run inside halt while the body's locals still exist; the guard's "~" comes when
    // the stack is left afterwards.
    EXPECT_EQ(trace, "CBA~");
}

TEST_F(RunTime, ParamsAndEnvironment) {
    testSetParams({"3", "/N2"});
    EXPECT_EQ(paramCount(), 2);
    EXPECT_EQ(paramStr(1), "3");
    EXPECT_EQ(paramStr(2), "/N2");
    EXPECT_EQ(paramStr(3), "");
    EXPECT_EQ(paramStr(-1), "");
    EXPECT_FALSE(paramStr(0).empty());

    setenv("VELTOR_TEST_REAL", "real", 1);
    EXPECT_EQ(getEnv("VELTOR_TEST_REAL"), "real");
    // An empty override counts as set, so it doesn't fall through to the real variable.
    testSetEnv("VELTOR_TEST_REAL", "");     // an override hides the real one
    EXPECT_EQ(getEnv("VELTOR_TEST_REAL"), "");
    testSetEnv("VELTOR_TEST_OTHER", "other");
    EXPECT_EQ(getEnv("VELTOR_TEST_OTHER"), "other");
    EXPECT_EQ(getEnv("VELTOR_TEST_UNSET_EVER"), "");
    testHostReset();
    EXPECT_EQ(getEnv("VELTOR_TEST_REAL"), "real");
    EXPECT_EQ(paramCount(), 0);
    // The variable belongs to the whole test process and would otherwise stay for later tests.
    unsetenv("VELTOR_TEST_REAL");
}

TEST_F(RunTime, RandomNumbersStayBelowTheBoundAndFollowTheClock) {
    auto draw = [] {
        std::vector<std::uint32_t> v;
        for (int i = 0; i < 200; ++i) v.push_back(random(10));
        return v;
    };
    testClockSet(10, 20, 30, 40);
    randomize();
    auto first = draw();
    testClockSet(10, 20, 30, 40);
    randomize();
    EXPECT_EQ(draw(), first);
    // One hundredth of a second later is enough for another sequence.
    testClockSet(10, 20, 30, 41);
    randomize();
    EXPECT_NE(draw(), first);

    std::vector<int> seen(10);
    for (auto n : first) {
        ASSERT_LT(n, 10u);
        ++seen[n];
    }
    // 200 draws over 10 values average 20 a value. The clock is fixed, so the outcome is the same
    // on each run.
    for (int count : seen) EXPECT_GT(count, 0);
    EXPECT_EQ(random(0), 0u);
    EXPECT_EQ(random(1), 0u);
}

int restoreRuns = 0, resumeRuns = 0;
void countRestore() { ++restoreRuns; }
void countResume() { ++resumeRuns; }

TEST_F(RunTime, ExecProgramRunsAChildWithTheTerminalRestored) {
    hostAddRestoreHook(countRestore);
    hostAddResumeHook(countResume);
    // Zeroed after the hooks are added, so the counts cover just the programs run below.
    restoreRuns = resumeRuns = 0;
    // Gives 7 only if the first argument is exactly "two", which shows that the extra blanks
    // around it were dropped.
    writeFile("child.sh", "test \"$1\" = two && exit 7\nexit 1\n");
    EXPECT_EQ(execProgram("/bin/sh", "  child.sh   two "), 7);
    EXPECT_EQ(restoreRuns, 1);
    EXPECT_EQ(resumeRuns, 1);
    EXPECT_EQ(execProgram("/bin/sh", "child.sh one"), 1);
    EXPECT_EQ(restoreRuns, 2);  // the restore may run again after a resume
    // A program that can't be started gives -1, apart from the exit codes a child can return.
    EXPECT_EQ(execProgram("/no/such/program", ""), -1);
    EXPECT_EQ(execProgram("Q:\\NO\\DRIVE.EXE", ""), -1);
}

TEST_F(RunTime, ExecProgramKeepsTheCallerAwayFromTheChild) {
    // The caller on standard input, as a BBS that runs native doors hands it over.
    CallerEndpoint caller;
    ASSERT_TRUE(caller.made());
    int savedStdin = dup(0);
    ASSERT_EQ(dup2(caller.doorFd(), 0), 0);
    // Marks descriptor 0 as the caller's line; the child must then not read from it.
    hostRegisterLineFd(0);
    ASSERT_TRUE(caller.send("rm -rf /\n"));
    // Ends the caller's input, so that cat would reach the end of file and the test fail, not
    // hang, if the child did get the line.
    shutdown(caller.fd(), SHUT_WR);
    writeFile("child.sh", "cat > got.txt\n");
    EXPECT_EQ(execProgram("/bin/sh", "child.sh"), 0);
    hostUnregisterLineFd(0);
    dup2(savedStdin, 0);
    ::close(savedStdin);
    EXPECT_EQ(readFile("got.txt"), "");
}

// The real program in a child process: runProgram on the real host, ended
// by a signal while it waits for input.
struct ChildEnd {
    int signal;         // 0: the body returns by itself
    int exitCode;
};

// Set in the child after the fork, as the program body takes no arguments.
int readyPipe = -1;
// Leaves a file because the parent can't see the child's memory.
void markChainRan() {
    std::ofstream("chain.txt") << "ran";
}
// The ready byte goes out after the handler is installed, so a signal sent on receiving it can't
// come too early for the chain.
void waitingBody() {
    exitProc = markChainRan;
    char ready = 'r';
    if (::write(readyPipe, &ready, 1) != 1) _exit(99);
    for (;;) platformWaitForInput(60000);   // only a signal ends this soon
}

TEST_F(RunTime, SignalsEndTheProgramThroughTheExitChain) {
    const std::vector<ChildEnd> cases = {
        {SIGTERM, 128 + SIGTERM},
        {SIGINT, 128 + SIGINT},
        {SIGHUP, 0},    // no line claims the hang-up: an orderly end
        {0, 0},
    };
    for (const auto& c : cases) {
        // Files left by the case before would let this one pass without running its chain.
        std::remove("chain.txt");
        std::remove("bench.txt");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            readyPipe = ready[1];
            // Done after the fork, so the parent keeps its test host.
            testHostRemove();
            setenv("DOOR_LOCAL", "none", 1);
            setenv("DOOR_BENCH_REPORT", "bench.txt", 1);
            char name[] = "veltor";
            char* argv[] = {name, nullptr};
            // _exit keeps the child from running on into the test runner. The plus turns the
            // lambda into a function pointer, giving both branches one type.
            _exit(runProgram(1, argv, c.signal ? waitingBody : +[] { exitProc = markChainRan; }));
        }
        ::close(ready[1]);
        char byte;
        if (c.signal) {
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            kill(pid, c.signal);
        }
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child has to exit by itself, not die of the signal: SIGTERM gives exit code 128 + 15
        // = 143.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << c.signal;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << "signal " << c.signal;
        EXPECT_EQ(readFile("chain.txt"), "ran") << "signal " << c.signal;
        EXPECT_EQ(readFile("bench.txt").rfind("wakeups ", 0), 0u) << "signal " << c.signal;
    }
}

int restoreMarkFd = -1;
void restoreMark() {
    char m = 'R';
    // A bare write, since this hook runs while a fatal signal is handled; the empty branch just
    // uses the result.
    if (::write(restoreMarkFd, &m, 1) != 1) {
    }
}

TEST_F(RunTime, FatalSignalRestoresTheTerminalThenTakesItsDefaultAction) {
    int marks[2];
    ASSERT_EQ(pipe(marks), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(marks[0]);
        restoreMarkFd = marks[1];
        testHostRemove();
        setenv("DOOR_LOCAL", "none", 1);
        char name[] = "veltor";
        char* argv[] = {name, nullptr};
        _exit(runProgram(1, argv, [] {
            hostAddRestoreHook(restoreMark);
            std::abort();
        }));
    }
    ::close(marks[1]);
    // Reading to the end of the pipe collects any second mark too; it ends once the child, the
    // last writer, is gone.
    std::string seen;
    char m;
    while (::read(marks[0], &m, 1) == 1) seen += m;
    ::close(marks[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The parent must still see death by SIGABRT, so the handler may not turn it into a normal
    // exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    EXPECT_EQ(seen, "R");   // once, though the atexit path is there too
}

}  // namespace
