// A remote caller on a socket, measured from the caller's end: how fast a
// 1 MB ANSI header screen reaches it through displayFile, how long it waits
// for the first byte after the door starts, and what a door costs while it
// waits at its prompt. Each figure runs beside the same measurement of `cat`
// on the same kind of socket, so the two come from one run on one machine.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

using bench::arrived;

// A BBS directory with a DOOR.SYS call on COM1 whose header screen is the
// megabyte of art.
struct BbsDir {
    fs::path path;
    std::string header;

    explicit BbsDir(bool internal) {
        char pattern[] = "/tmp/veltor-bench.XXXXXX";
        path = mkdtemp(pattern);
        header = bench::megabyteOfArt();
        bench::writeBbsDirectory(path, header, internal);
    }
    ~BbsDir() { fs::remove_all(path); }
};

// The door (or `cat`) on a socket, with no terminal of its own.
struct Child {
    pid_t pid = -1;
    int caller = -1;
    Clock::time_point started;

    Child(const std::vector<std::string>& argv, const fs::path& dir) {
        started = Clock::now();
        pid = bench::startOnSocket(argv, dir, caller);
        if (pid < 0) std::abort();
    }
    ~Child() {
        if (caller >= 0) close(caller);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Reads what arrived within timeoutMs; false at end of file or time-out.
    bool receive(std::string& into, int timeoutMs = 10000) { return bench::receiveSome(caller, into, timeoutMs); }
    void send(const std::string& bytes) {
        if (write(caller, bytes.data(), bytes.size()) < 0) std::abort();
    }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    // CPU seconds and resident memory.
    double cpuSeconds() const { return bench::cpuSecondsOf(pid); }
    double statusMiB(const char* field) const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
        return 0;
    }
};

// Figures of the run, printed side by side at the end.
std::map<std::string, double> figures;

void catToSocket(benchmark::State& state) {
    BbsDir dir(false);
    double best = 0;
    for (auto _ : state) {
        Child cat({"/bin/cat", "VELTOR.1"}, dir.path);
        std::string got;
        if (!cat.receive(got)) state.SkipWithError("no output");
        Clock::time_point first = Clock::now();
        while (cat.receive(got)) {}
        double t = seconds(Clock::now() - first);
        state.SetIterationTime(t);
        if (got.size() != dir.header.size()) state.SkipWithError("short output");
        double rate = got.size() / t;
        if (rate > best) best = rate;
    }
    state.SetBytesProcessed(state.iterations() * dir.header.size());
    figures["cat bytes/s"] = best;
}

// Two figures: the whole display from its first byte, and the flow once the
// more-prompt has been answered. The whole takes in the caller's answer and
// the 20 ms that the key reader waits after every key (for the rest of an
// escape sequence): at this size that pause alone would hold the figure
// near 50 MB/s, so the goal is measured on the flow. The flow is counted
// from the arrival of the first output after the answer to the end.
void displayFileToSocket(benchmark::State& state, bool internal) {
    BbsDir dir(internal);
    double bestWhole = 0, bestFlow = 0;
    for (auto _ : state) {
        Child door({VELTOR_BINARY}, dir.path);
        std::string got;
        std::size_t from = 0;
        if (!door.receive(got)) state.SkipWithError("no output");
        Clock::time_point first = Clock::now();
        bool answered = false;
        bool flowing = false;
        Clock::time_point flowStart;
        std::size_t flowFrom = 0;
        // The more-prompt comes after the first 23 lines: non-stop from there.
        while (!arrived(got, from, "Veltor's by")) {
            if (!answered && got.find("(N)on-stop ? ") != std::string::npos) {
                door.send("N");
                answered = true;
            }
            if (!door.receive(got)) {
                state.SkipWithError("the header did not arrive");
                break;
            }
            if (answered && !flowing) {
                flowing = true;
                flowStart = Clock::now();
                flowFrom = got.size();
            }
        }
        Clock::time_point end = Clock::now();
        double t = seconds(end - first);
        state.SetIterationTime(t);
        bestWhole = std::max(bestWhole, dir.header.size() / t);
        double flowTime = seconds(end - flowStart);
        if (flowing && flowTime > 0) bestFlow = std::max(bestFlow, (got.size() - flowFrom) / flowTime);
        door.send("\r");
        while (door.receive(got)) {}
        door.wait();
    }
    state.SetBytesProcessed(state.iterations() * dir.header.size());
    std::string name = internal ? "INTERNAL" : "FOSSIL";
    figures["door bytes/s (" + name + ")"] = bestFlow;
    figures["door whole display bytes/s (" + name + ")"] = bestWhole;
}

void firstByte(benchmark::State& state, bool door) {
    BbsDir dir(false);
    double best = 1e9;
    for (auto _ : state) {
        std::vector<std::string> argv = door ? std::vector<std::string>{VELTOR_BINARY}
                                             : std::vector<std::string>{"/bin/cat", "VELTOR.1"};
        Child child(argv, dir.path);
        std::string got;
        if (!child.receive(got)) state.SkipWithError("no output");
        double t = seconds(Clock::now() - child.started);
        state.SetIterationTime(t);
        if (t < best) best = t;
    }
    figures[door ? "door first byte s" : "cat first byte s"] = best;
}

// Ten seconds at the prompt (or, for the reference, `cat` waiting for input
// on the same socket).
enum class Idler { cat, doorFossil, doorInternal };

void idleAtPrompt(benchmark::State& state, Idler who) {
    bool door = who != Idler::cat;
    BbsDir dir(who == Idler::doorInternal);
    for (auto _ : state) {
        std::vector<std::string> argv =
            door ? std::vector<std::string>{VELTOR_BINARY} : std::vector<std::string>{"/bin/cat"};
        Child child(argv, dir.path);
        if (door) {
            std::string got;
            std::size_t from = 0;
            bool answered = false;
            while (!arrived(got, from, "to abort and return")) {
                if (!answered && got.find("(N)on-stop ? ") != std::string::npos) {
                    child.send("N");
                    answered = true;
                }
                if (!child.receive(got)) break;
            }
            while (child.receive(got, 200)) {}
        } else {
            usleep(200'000);
        }
        double before = child.cpuSeconds();
        sleep(10);
        double cpu = child.cpuSeconds() - before;
        double rss = child.statusMiB("VmRSS:");
        double anon = child.statusMiB("RssAnon:");
        state.SetIterationTime(10);
        state.counters["cpu_s"] = cpu;
        state.counters["rss_MiB"] = rss;
        state.counters["anon_MiB"] = anon;
        std::string name = who == Idler::cat ? "cat" : who == Idler::doorFossil ? "door" : "internal";
        figures[name + " idle cpu s"] = cpu;
        figures[name + " idle rss MiB"] = rss;
        figures[name + " idle anon MiB"] = anon;
    }
}

BENCHMARK(catToSocket)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// The door's best of as many runs as cat's: a run that the machine's load
// interrupts counts as little on either side.
BENCHMARK_CAPTURE(displayFileToSocket, fossil, false)
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(displayFileToSocket, internal, true)
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstByte, cat, false)
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstByte, door, true)
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleAtPrompt, cat, Idler::cat)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(idleAtPrompt, door, Idler::doorFossil)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(idleAtPrompt, doorInternal, Idler::doorInternal)->UseManualTime()->Iterations(1);

void line(const char* what, double value, const char* unit, const char* refWhat, double ref,
          const char* goal) {
    std::printf("%-34s %12.4g %-7s | %-22s %12.4g %-7s | %s\n", what, value, unit, refWhat, ref,
                unit, goal);
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto has = [](const char* k) { return figures.count(k) != 0; };
    auto f = [&](const char* k) { return has(k) ? figures[k] : 0.0; };
    double cat = f("cat bytes/s");
    std::printf("\nRemote caller on a socket (best of the iterations):\n");
    for (const char* k : {"door bytes/s (FOSSIL)", "door bytes/s (INTERNAL)"}) {
        if (!has(k) || f(k) <= 0) continue;
        char goal[64];
        std::snprintf(goal, sizeof goal, "goal >= 1/10 of cat; is 1/%.1f", cat / f(k));
        line(k, f(k), "B/s", "cat", cat, goal);
    }
    for (const char* k : {"door whole display bytes/s (FOSSIL)", "door whole display bytes/s (INTERNAL)"}) {
        if (!has(k) || f(k) <= 0) continue;
        char note[64];
        std::snprintf(note, sizeof note, "with prompt and key pause; 1/%.1f", cat / f(k));
        line(k, f(k), "B/s", "cat", cat, note);
    }
    if (has("door first byte s")) {
        double door = f("door first byte s"), ref = f("cat first byte s");
        char goal[96];
        std::snprintf(goal, sizeof goal, "goal < 1.5x cat; is %.1fx", ref > 0 ? door / ref : 0);
        line("door first byte", door, "s", "cat first byte", ref, goal);
    }
    if (has("door idle cpu s")) {
        line("door idle CPU, 10 s at the prompt", f("door idle cpu s"), "s", "cat idle",
             f("cat idle cpu s"), "goal < 0.005 s");
        line("door resident memory at the prompt", f("door idle rss MiB"), "MiB", "cat idle",
             f("cat idle rss MiB"), "goal < 2 MiB");
        line("  of it private (not shared pages)", f("door idle anon MiB"), "MiB", "cat idle",
             f("cat idle anon MiB"), "");
    }
    if (has("internal idle cpu s")) {
        line("INTERNAL idle CPU, 10 s at the prompt", f("internal idle cpu s"), "s", "cat idle",
             f("cat idle cpu s"), "goal < 0.005 s");
        line("INTERNAL resident memory at the prompt", f("internal idle rss MiB"), "MiB", "cat idle",
             f("cat idle rss MiB"), "goal < 2 MiB");
    }
    return 0;
}
