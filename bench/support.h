// What the benchmarks that call the door share: a BBS directory to call it
// in, a program run with one end of a socket pair as its standard input and
// output (the way a BBS runs a native door), the caller's reads, and what
// /proc tells of the program meanwhile.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// About 1 MB of real ANSI art: the art files without their end-of-file mark
// and trailing record, one after the other until the size is reached.
std::string megabyteOfArt();

// Makes `dir` a BBS directory with a DOOR.SYS call on COM1 whose header
// screen is `header`, through the UART driver when `internal` is set.
void writeBbsDirectory(const std::filesystem::path& dir, const std::string& header, bool internal);

// Starts `argv` (looked up on PATH unless it names a path) in `dir`, in a
// session of its own with no terminal, its standard input and output one
// end of a socket pair and its standard error /dev/null, without DOOR_COM1
// and with DOOR_LOCAL=none. Returns the child's id and puts the caller's
// end of the pair in `callerFd`; -1 when there is no socket pair.
pid_t startOnSocket(const std::vector<std::string>& argv, const std::filesystem::path& dir, int& callerFd);

// Appends what arrives on `fd` within `timeoutMs` to `into`; false at the
// end of the stream or when nothing came.
bool receiveSome(int fd, std::string& into, int timeoutMs);

// True once `text` stands in `got` from `from` on; else moves `from` to
// where the next search must start, so that a text split across two reads
// is still found.
bool arrived(const std::string& got, std::size_t& from, const char* text);

// The CPU seconds the process has used (the scheduler's nanosecond count).
double cpuSecondsOf(pid_t pid);

}  // namespace bench
