#include "platform/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/controlchars.h"
#include "platform/host/host.h"
#include "platform/idle.h"
#include "platform/system.h"

// --- Clock, delay, speaker ------------------------------------------------

DosTime dosGetTime() {
    std::int64_t dayMs = hostTimeOfDayMs();
    DosTime t;
    t.hour = static_cast<int>(dayMs / 3600000);
    t.minute = static_cast<int>(dayMs / 60000 % 60);
    t.second = static_cast<int>(dayMs / 1000 % 60);
    t.hundredths = static_cast<int>(dayMs / 10 % 100);
    return t;
}

std::int64_t dosMilliseconds() { return hostMilliseconds(); }

void dosDelay(int ms) { platformDelay(ms); }

void dosSound(int frequencyHz) { hostSpeakerTone(frequencyHz > 18 ? frequencyHz : 0, hostMilliseconds()); }

void dosNoSound() { dosSound(0); }

// --- Names ------------------------------------------------------------------------

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string joinPath(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

// The entry of `dir` that is `name` without regard to case: the exact
// spelling when it exists, else the first match in byte order.
bool findEntry(const std::string& dir, const std::string& name, std::string& found) {
    struct stat st{};
    if (lstat(joinPath(dir, name).c_str(), &st) == 0) {
        found = name;
        return true;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        std::string_view entry = e->d_name;
        if (sameIgnoringCase(entry, name) && (!any || entry < found)) {
            found = std::string(entry);
            any = true;
        }
    }
    closedir(d);
    return any;
}

// DOS reads "NAME." as "NAME".
std::string dosPart(std::string_view part) {
    if (part == "." || part == "..") return std::string(part);
    while (!part.empty() && part.back() == '.') part.remove_suffix(1);
    return std::string(part);
}

int dosErrorFromErrno(int err, int fallback) {
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return 101;
    default: return fallback;
    }
}

// Opens a DOS name; -1 with the DOS error number in `error`. A directory is
// refused the way DOS refuses it, with access denied.
int openDosName(std::string_view name, int flags, std::string& hostPath, int& error) {
    if (!dosResolvePath(name, hostPath, error)) return -1;
    int fd = ::open(hostPath.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = dosErrorFromErrno(errno, 5);
        return -1;
    }
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = 5;
        return -1;
    }
    error = 0;
    return fd;
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool dosResolvePath(std::string_view dosName, std::string& hostPath, int& error) {
    std::string_view rest = dosName;
    std::string current;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        char drive = static_cast<char>(rest[0] & ~0x20);
        current = getEnv(std::string("DOOR_DRIVE_") + drive);
        if (current.empty()) {
            error = 3;
            return false;
        }
        rest.remove_prefix(2);
    } else if (!rest.empty() && isSeparator(rest[0])) {
        current = "/";
    }

    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t start = i;
        while (i < rest.size() && !isSeparator(rest[i])) ++i;
        if (i > start) parts.push_back(rest.substr(start, i - start));
        ++i;
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
        bool last = p + 1 == parts.size();
        std::string part = dosPart(parts[p]);
        if (part.empty()) continue;
        std::string entry;
        if (part == "." || part == "..") {
            entry = part;
        } else if (!findEntry(current, part, entry)) {
            if (!last) {
                error = 3;
                return false;
            }
            entry = part;   // a new file is created as it was named
        }
        current = joinPath(current, entry);
        struct stat st{};
        if (!last && entry != "." && entry != ".." &&
            (stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            error = 3;
            return false;
        }
    }
    hostPath = current.empty() ? "." : current;
    error = 0;
    return true;
}

// --- Text files ---------------------------------------------------------------------

enum class TextMode { closed, input, output, replace };

struct TextFileData {
    TextMode mode = TextMode::closed;
    int fd = -1;
    std::string hostPath;
    std::string tempPath;       // a replacement being written
    // Input: a window on the file; `ended` once a Ctrl-Z or the end was met.
    std::vector<char> buffer = std::vector<char>(8192);
    std::size_t pos = 0, length = 0;
    bool ended = false;
    // Output not yet written.
    std::string pending;
};

namespace {

constexpr std::size_t outputChunk = 8192;

void textDiscard(TextFileData& d) {
    if (d.fd >= 0) ::close(d.fd);
    if (d.mode == TextMode::replace && !d.tempPath.empty()) ::unlink(d.tempPath.c_str());
    d.fd = -1;
    d.mode = TextMode::closed;
    d.tempPath.clear();
    d.pending.clear();
    d.pos = d.length = 0;
    d.ended = false;
}

void requireInput(TextFileData& d) {
    if (d.mode == TextMode::closed) runError(103);
    if (d.mode != TextMode::input) runError(104);
}

void requireOutput(TextFileData& d) {
    if (d.mode == TextMode::closed) runError(103);
    if (d.mode == TextMode::input) runError(105);
}

// The next byte of the file, or -1 at the end of its text.
int peekByte(TextFileData& d) {
    if (d.ended) return -1;
    if (d.pos == d.length) {
        ssize_t n;
        do {
            n = ::read(d.fd, d.buffer.data(), d.buffer.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) runError(100);
        d.pos = 0;
        d.length = static_cast<std::size_t>(n);
        if (n == 0) {
            d.ended = true;
            return -1;
        }
    }
    char c = d.buffer[d.pos];
    if (c == ctrlZ) {
        d.ended = true;
        return -1;
    }
    return static_cast<unsigned char>(c);
}

void flushPending(TextFileData& d) {
    if (d.pending.empty()) return;
    bool ok = writeAll(d.fd, d.pending.data(), d.pending.size());
    d.pending.clear();
    if (!ok) runError(101);
}

// A replacement of dir/base is written as dir/.base.new-XXXXXX (six
// characters of mkostemp): hidden, beside the file it replaces.
constexpr std::size_t replacementSuffixLength = 6;

void replacementNames(const std::string& hostPath, std::string& dir, std::string& prefix) {
    std::size_t slash = hostPath.rfind('/');
    dir = slash == std::string::npos ? "" : hostPath.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    prefix = "." + base + ".new-";
}

int textOpen(TextFile& f, std::string_view name, int flags, TextMode mode) {
    TextFileData& d = *f.data;
    textDiscard(d);
    int error = 0;
    int fd = openDosName(name, flags, d.hostPath, error);
    if (fd < 0) return error;
    d.fd = fd;
    d.mode = mode;
    return 0;
}

}  // namespace

TextFile::TextFile() : data(std::make_unique<TextFileData>()) {}

TextFile::~TextFile() {
    // An ordinary output file keeps what was written to it; an unfinished
    // replacement is thrown away and the old file stays as it was.
    if (data->mode == TextMode::output && !data->pending.empty()) {
        writeAll(data->fd, data->pending.data(), data->pending.size());
    }
    textDiscard(*data);
}

int textTryReset(TextFile& f, std::string_view name) {
    return textOpen(f, name, O_RDONLY, TextMode::input);
}

void textReset(TextFile& f, std::string_view name) {
    if (int error = textTryReset(f, name)) runError(error);
}

void textRewrite(TextFile& f, std::string_view name) {
    if (int error = textOpen(f, name, O_WRONLY | O_CREAT | O_TRUNC, TextMode::output)) {
        runError(error);
    }
}

void textAppend(TextFile& f, std::string_view name) {
    if (int error = textOpen(f, name, O_RDWR | O_APPEND, TextMode::output)) runError(error);
    TextFileData& d = *f.data;
    struct stat st{};
    if (fstat(d.fd, &st) != 0) runError(100);
    off_t tailStart = std::max<off_t>(st.st_size - 128, 0);
    char tail[128];
    ssize_t n = pread(d.fd, tail, static_cast<std::size_t>(st.st_size - tailStart), tailStart);
    if (n < 0) runError(100);
    for (ssize_t i = 0; i < n; ++i) {
        if (tail[i] == ctrlZ) {
            if (ftruncate(d.fd, tailStart + i) != 0) runError(101);
            break;
        }
    }
}

void textReplace(TextFile& f, std::string_view name) {
    TextFileData& d = *f.data;
    textDiscard(d);
    int error = 0;
    if (!dosResolvePath(name, d.hostPath, error)) runError(error);

    // The new file takes the old one's mode and, where the door may give it,
    // its group: a bulletin the sysop made readable for the BBS's other users
    // or a web server stays so. A first file gets what open() would give it.
    // A file we may not write is refused as a rewrite would refuse it.
    mode_t mode;
    struct stat old{};
    bool replacing = stat(d.hostPath.c_str(), &old) == 0;
    if (replacing) {
        if (S_ISDIR(old.st_mode) || access(d.hostPath.c_str(), W_OK) != 0) runError(5);
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string dir, prefix;
    replacementNames(d.hostPath, dir, prefix);
    std::string temp = dir + prefix + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) runError(dosErrorFromErrno(errno, 101));
    d.fd = fd;
    d.tempPath = temp;
    d.mode = TextMode::replace;
    // The group first: a change of group clears the set-group-ID bit.
    // Refused (a group the door's user is not in), the file keeps the door's
    // own group, and the mode still stands.
    if (replacing && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
    if (fchmod(fd, mode) != 0) runError(101);
}

void textRemoveStaleReplacements(std::string_view name) {
    std::string hostPath;
    int error = 0;
    if (!dosResolvePath(name, hostPath, error)) return;
    std::string dir, prefix;
    replacementNames(hostPath, dir, prefix);
    DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
    if (!listing) return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(listing)) {
        std::string_view entry = e->d_name;
        if (entry.size() == prefix.size() + replacementSuffixLength && entry.starts_with(prefix))
            stale.emplace_back(entry);
    }
    closedir(listing);
    // One that cannot be removed does no harm beyond its room on the disk.
    for (const std::string& entry : stale) ::unlink((dir + entry).c_str());
}

std::string textReadLine(TextFile& f) {
    TextFileData& d = *f.data;
    requireInput(d);
    std::string line;
    for (;;) {
        int c = peekByte(d);
        if (c < 0) break;
        ++d.pos;
        if (c == '\r') {
            if (peekByte(d) == '\n') ++d.pos;
            break;
        }
        if (line.size() < 255) line += static_cast<char>(c);
    }
    return line;
}

char textReadChar(TextFile& f) {
    TextFileData& d = *f.data;
    requireInput(d);
    int c = peekByte(d);
    if (c < 0) return ctrlZ;
    ++d.pos;
    return static_cast<char>(c);
}

bool textEof(TextFile& f) {
    TextFileData& d = *f.data;
    requireInput(d);
    return peekByte(d) < 0;
}

std::size_t textReadBlock(TextFile& f, char* to, std::size_t max) {
    TextFileData& d = *f.data;
    requireInput(d);
    std::size_t n = 0;
    // peekByte refills the window and notes the end at a Ctrl-Z.
    while (n < max && peekByte(d) >= 0) {
        const char* from = d.buffer.data() + d.pos;
        std::size_t take = std::min(max - n, d.length - d.pos);
        if (const void* z = std::memchr(from, ctrlZ, take)) take = static_cast<std::size_t>(static_cast<const char*>(z) - from);
        std::memcpy(to + n, from, take);
        d.pos += take;
        n += take;
    }
    return n;
}

void textWrite(TextFile& f, std::string_view text) {
    TextFileData& d = *f.data;
    requireOutput(d);
    d.pending.append(text);
    if (d.pending.size() >= outputChunk) flushPending(d);
}

void textWriteLine(TextFile& f, std::string_view text) {
    textWrite(f, text);
    textWrite(f, "\r\n");
}

void textClose(TextFile& f) {
    TextFileData& d = *f.data;
    switch (d.mode) {
    case TextMode::closed:
        runError(103);
    case TextMode::input:
        textDiscard(d);
        return;
    case TextMode::output: {
        flushPending(d);
        int fd = d.fd;
        d.fd = -1;
        d.mode = TextMode::closed;
        if (::close(fd) != 0 && errno != EINTR) runError(101);
        return;
    }
    case TextMode::replace: {
        // Whole on disk first, then moved over the old file in one step.
        flushPending(d);
        if (fsync(d.fd) != 0) runError(101);
        int fd = d.fd;
        d.fd = -1;
        if (::close(fd) != 0 && errno != EINTR) runError(101);
        if (::rename(d.tempPath.c_str(), d.hostPath.c_str()) != 0) {
            runError(dosErrorFromErrno(errno, 101));
        }
        d.tempPath.clear();
        d.mode = TextMode::closed;
        std::size_t slash = d.hostPath.rfind('/');
        std::string dir = slash == std::string::npos ? "." : d.hostPath.substr(0, slash + 1);
        int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);
            ::close(dirFd);
        }
        return;
    }
    }
}

bool textIsOpen(const TextFile& f) { return f.data->mode != TextMode::closed; }

int fileTryAppend(std::string_view name, std::string_view bytes) {
    std::string hostPath;
    int error = 0;
    int fd = openDosName(name, O_WRONLY | O_APPEND | O_CREAT, hostPath, error);
    if (fd < 0) return error;
    // A short write (a full disk) leaves part of a line: cut it off again,
    // so that what follows starts on a line of its own.
    struct stat st{};
    bool sized = fstat(fd, &st) == 0;
    int errorNumber = 0;
    if (!writeAll(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) {
        errorNumber = dosErrorFromErrno(errno, 101);
        if (sized) {
            int cut = ftruncate(fd, st.st_size);   // the error above is the one reported
            (void)cut;
        }
    }
    ::close(fd);
    return errorNumber;
}

// --- Record files -------------------------------------------------------------------------

struct RecordFileData {
    int fd = -1;
    int recordSize = 128;
    std::string hostPath;
};

RecordFile::RecordFile() : data(std::make_unique<RecordFileData>()) {}

RecordFile::~RecordFile() {
    if (data->fd >= 0) ::close(data->fd);
}

int recordTryReset(RecordFile& f, std::string_view name, int recordSize, FileAccess access) {
    RecordFileData& d = *f.data;
    if (d.fd >= 0) ::close(d.fd);
    d.fd = -1;
    d.recordSize = recordSize > 0 ? recordSize : 128;
    int error = 0;
    int fd = openDosName(name, access == FileAccess::readOnly ? O_RDONLY : O_RDWR, d.hostPath, error);
    if (fd < 0) return error;
    d.fd = fd;
    return 0;
}

void recordReset(RecordFile& f, std::string_view name, int recordSize, FileAccess access) {
    if (int error = recordTryReset(f, name, recordSize, access)) runError(error);
}

void recordRead(RecordFile& f, void* buffer) {
    RecordFileData& d = *f.data;
    if (d.fd < 0) runError(103);
    auto* out = static_cast<char*>(buffer);
    std::size_t want = static_cast<std::size_t>(d.recordSize);
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(d.fd, out + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) runError(100);
        got += static_cast<std::size_t>(n);
    }
}

void recordClose(RecordFile& f) {
    RecordFileData& d = *f.data;
    if (d.fd < 0) runError(103);
    ::close(d.fd);
    d.fd = -1;
}

// --- Locking --------------------------------------------------------------------------------

struct FileLockData {
    int fd = -1;
};

FileLock::FileLock() : data(std::make_unique<FileLockData>()) {}

FileLock::~FileLock() { fileUnlock(*this); }

void fileLockExclusive(FileLock& lock, std::string_view name) {
    fileUnlock(lock);
    std::string path;
    int error = 0;
    if (!dosResolvePath(name, path, error)) runError(error);
    for (;;) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) runError(dosErrorFromErrno(errno, 5));
        lock.data->fd = fd;
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) runError(5);
            hostBoundary();     // a SIGTERM while waiting ends the program
        }
        // The holder before us may have replaced the file: a lock on the old
        // one guards nothing, so take the new one.
        struct stat held{}, named{};
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return;
        }
        fileUnlock(lock);
    }
}

void fileUnlock(FileLock& lock) {
    if (lock.data->fd < 0) return;
    flock(lock.data->fd, LOCK_UN);
    ::close(lock.data->fd);
    lock.data->fd = -1;
}

// --- The calendar -----------------------------------------------------------------------------

std::int64_t dosUnixTime() { return static_cast<std::int64_t>(::time(nullptr)); }

DosDateTime dosLocalDateTime(std::int64_t unixTime) {
    time_t t = static_cast<time_t>(unixTime);
    struct tm local{};
    DosDateTime d;
    if (!localtime_r(&t, &local)) return d;
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.hour = local.tm_hour;
    d.minute = local.tm_min;
    d.second = std::min(local.tm_sec, 59);
    return d;
}

int dosUtcOffsetMinutes(std::int64_t unixTime) {
    time_t t = static_cast<time_t>(unixTime);
    struct tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

// --- Files whole, directories, and other programs' locks -----------------------------------------

namespace {

bool resolveDir(std::string_view dosDir, std::string& hostDir, int& error) {
    if (!dosResolvePath(dosDir.empty() ? std::string_view(".") : dosDir, hostDir, error)) return false;
    struct stat st{};
    if (stat(hostDir.c_str(), &st) != 0) {
        error = dosErrorFromErrno(errno, 3);
        if (error == 2) error = 3;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = 3;
        return false;
    }
    return true;
}

std::string baseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void syncDirectory(const std::string& dir) {
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
}

// Gives `from` the name `to` unless a file has it: 0, EEXIST, or errno.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without it: a second link fails the same way on a taken name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

int readAt(int fd, std::uint64_t offset, std::size_t length, std::string& bytes) {
    bytes.assign(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.clear();
            return dosErrorFromErrno(errno, 100);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
}

}  // namespace

int fileTrySize(std::string_view name, std::uint64_t& size) {
    std::string path;
    int error = 0;
    if (!dosResolvePath(name, path, error)) return error;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return dosErrorFromErrno(errno, 2);
    if (!S_ISREG(st.st_mode)) return 5;
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int fileTryReadAt(std::string_view name, std::uint64_t offset, std::size_t length, std::string& bytes) {
    std::string path;
    int error = 0;
    int fd = openDosName(name, O_RDONLY, path, error);
    if (fd < 0) return error;
    error = readAt(fd, offset, length, bytes);
    ::close(fd);
    return error;
}

namespace {

constexpr std::string_view newFilePrefix = ".veltor-new-";
// A writer holds its temporary file for as long as it takes to write and
// sync one small file; one older than this was left by a program killed
// half way.
constexpr std::time_t staleNewFileSeconds = 3600;

// Removes from `prefix` (a directory and its slash) the temporary files of
// fileTryCreateNew that were left behind: plain files named exactly as
// mkostemp names them, last written long ago. The directory may be shared
// with other copies of the program that take no lock in common, so their
// age, not a lock, tells that no writer owns them.
void removeStaleNewFiles(const std::string& prefix) {
    DIR* listing = opendir(prefix.c_str());
    if (!listing) return;
    std::vector<std::string> stale;
    std::time_t now = std::time(nullptr);
    while (dirent* e = readdir(listing)) {
        std::string_view entry = e->d_name;
        if (entry.size() != newFilePrefix.size() + replacementSuffixLength || !entry.starts_with(newFilePrefix))
            continue;
        std::string_view suffix = entry.substr(newFilePrefix.size());
        auto madeByMkostemp = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        };
        if (!std::all_of(suffix.begin(), suffix.end(), madeByMkostemp)) continue;
        struct stat st{};
        if (lstat((prefix + std::string(entry)).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime <= now - staleNewFileSeconds)
            stale.emplace_back(entry);
    }
    closedir(listing);
    // One that cannot be removed does no harm beyond its room on the disk.
    for (const std::string& entry : stale) ::unlink((prefix + entry).c_str());
}

}  // namespace

int fileTryCreateNew(std::string_view dir, const std::function<std::string(int)>& nameFor, std::string_view bytes,
                     std::string& created) {
    std::string hostDir;
    int error = 0;
    if (!resolveDir(dir, hostDir, error)) return error;
    std::string prefix = hostDir.back() == '/' ? hostDir : hostDir + "/";
    removeStaleNewFiles(prefix);
    std::string temp = prefix + std::string(newFilePrefix) + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return dosErrorFromErrno(errno, 101);
    mode_t mask = umask(0);
    umask(mask);
    bool whole = fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    if (::close(fd) != 0 && errno != EINTR) whole = false;
    if (!whole) {
        ::unlink(temp.c_str());
        return 101;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = nameFor(attempt);
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') break;
        int result = renameNoReplace(temp, prefix + name);
        if (result == EEXIST) continue;
        if (result != 0) break;
        created = name;
        syncDirectory(hostDir);
        return 0;
    }
    ::unlink(temp.c_str());
    return 5;
}

int fileTryMoveInto(std::string_view name, std::string_view toDir) {
    std::string path, hostDir;
    int error = 0;
    if (!dosResolvePath(name, path, error)) return error;
    if (!dosResolvePath(toDir, hostDir, error)) return error;
    mode_t mask = umask(0);
    umask(mask);
    if (::mkdir(hostDir.c_str(), 0777 & ~mask) != 0 && errno != EEXIST) return dosErrorFromErrno(errno, 3);
    std::string base = baseName(path);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string target = hostDir + "/" + base;
        if (attempt > 0) {
            target += '.';
            target += std::to_string(attempt);
        }
        int result = renameNoReplace(path, target);
        if (result == EEXIST) continue;
        if (result != 0) return dosErrorFromErrno(result, 5);
        return 0;
    }
    return 5;
}

int dirTryList(std::string_view dir, std::vector<std::string>& names) {
    names.clear();
    std::string hostDir;
    int error = 0;
    if (!resolveDir(dir, hostDir, error)) return error;
    DIR* listing = opendir(hostDir.c_str());
    if (!listing) return dosErrorFromErrno(errno, 3);
    while (dirent* e = readdir(listing)) {
        struct stat st{};
        if (lstat(joinPath(hostDir, e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return 0;
}

struct ByteLockData {
    int fd = -1;
};

ByteLock::ByteLock() : data(std::make_unique<ByteLockData>()) {}

ByteLock::~ByteLock() { byteUnlock(*this); }

int fileTryLockFirstByte(ByteLock& lock, std::string_view name, int waitMs) {
    byteUnlock(lock);
    std::string path;
    int error = 0;
    // Opened for writing only because a write lock needs it; nothing is
    // written through it.
    short type = F_WRLCK;
    int fd = openDosName(name, O_RDWR, path, error);
    if (fd < 0 && error == 5) {
        type = F_RDLCK;
        fd = openDosName(name, O_RDONLY, path, error);
    }
    if (fd < 0) return error;
    std::int64_t deadline = hostMilliseconds() + std::max(waitMs, 0);
    for (;;) {
        struct flock range{};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 1;
        if (fcntl(fd, F_SETLK, &range) == 0) break;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            ::close(fd);
            return dosErrorFromErrno(errno, 5);
        }
        std::int64_t left = deadline - hostMilliseconds();
        if (left <= 0) {
            ::close(fd);
            return 5;
        }
        if (hostSleep(static_cast<int>(std::min<std::int64_t>(left, 100)))) hostBoundary();
    }
    lock.data->fd = fd;
    return 0;
}

int byteLockReadAt(ByteLock& lock, std::uint64_t offset, std::size_t length, std::string& bytes) {
    if (lock.data->fd < 0) return 103;
    return readAt(lock.data->fd, offset, length, bytes);
}

void byteUnlock(ByteLock& lock) {
    if (lock.data->fd < 0) return;
    struct flock range{};
    range.l_type = F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    fcntl(lock.data->fd, F_SETLK, &range);
    ::close(lock.data->fd);
    lock.data->fd = -1;
}
