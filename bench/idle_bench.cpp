// A local call waiting at the door's prompt for ten seconds, on a pty as
// the sysop's terminal: the CPU time it uses there (from /proc, in
// nanoseconds) and how often its wait woke up (the program's own count,
// written at its end to the file named by DOOR_BENCH_REPORT).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/support.h"

namespace {

constexpr int idleSeconds = 10;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

using bench::cpuSecondsOf;

// Reads what the door draws; returns true once `text` has been seen.
bool drain(int master, std::string& seen, int ms, const std::string& text = "") {
    std::int64_t end = nowMs() + ms;
    char buf[4096];
    for (;;) {
        int left = static_cast<int>(end - nowMs());
        if (left < 0) left = 0;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, left) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, static_cast<std::size_t>(n));
            if (seen.size() > 65536) seen.erase(0, seen.size() - 4096);
        }
        if (!text.empty() && seen.find(text) != std::string::npos) return true;
        if (left == 0) return text.empty();
    }
}

void idleAtPrompt(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path scratch = fs::temp_directory_path() / ("veltor-idle-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    // The demo BBS of the source tree (three levels above the art).
    fs::copy(fs::path(VELTOR_ART_DIR) / "../../../demo", scratch, fs::copy_options::recursive);
    std::string report = (scratch / "bench-report").string();

    for (auto _ : state) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            if (chdir(scratch.c_str()) != 0) _exit(126);
            setenv("DOOR_BENCH_REPORT", report.c_str(), 1);
            setenv("TERM", "xterm-256color", 1);
            execl(VELTOR_BINARY, VELTOR_BINARY, "1", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        if (!drain(master, seen, 20000, "to abort and return to BBS.")) {
            state.SkipWithError("the door never reached its prompt");
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(master);
            break;
        }
        drain(master, seen, 500);   // settled at the prompt

        double cpuBefore = cpuSecondsOf(pid);
        auto start = std::chrono::steady_clock::now();
        drain(master, seen, idleSeconds * 1000);
        double idleCpu = cpuSecondsOf(pid) - cpuBefore;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);

        // Enter alone: the door aborts, says goodbye and ends.
        if (write(master, "\r", 1) != 1) state.SkipWithError("cannot type on the pty");
        drain(master, seen, 3000);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        close(master);
        double totalCpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                          usage.ru_stime.tv_usec / 1e6;

        long wakeups = -1;
        std::ifstream in(report);
        std::string word;
        while (in >> word)
            if (word == "wakeups") in >> wakeups;

        state.counters["idle_cpu_s"] = idleCpu;
        state.counters["total_cpu_s"] = totalCpu;
        state.counters["wakeups"] = static_cast<double>(wakeups);
        std::printf("door waiting at its prompt for %d s: %.6f s of CPU (goal < 0.005 s), "
                    "%ld wake-ups in the whole run, %.3f s of CPU in the whole run\n",
                    idleSeconds, idleCpu, wakeups, totalCpu);
    }
    fs::remove_all(scratch);
}

BENCHMARK(idleAtPrompt)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
