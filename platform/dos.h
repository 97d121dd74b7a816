// Operating-system services the DOS way: the clock, delays, the speaker,
// files (names matched without regard to case, "\" or "/" between parts,
// drive letters through DOOR_DRIVE_X), text files read by lines, record
// files and locks. The file search is platform/dosfind.h.
//
// Every file operation here ends the program with runError when it fails,
// except the ones whose name says "try": they give the DOS error number
// instead (0 for success), the way an existence test consumes the error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// --- Clock, delay, speaker ------------------------------------------------
struct DosTime {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};
DosTime dosGetTime();
// Milliseconds of the host's steady clock (a simulated host's may be manual).
std::int64_t dosMilliseconds();
// Waits; the local screen is drawn first. Never spins.
void dosDelay(int ms);
// Starts a tone (18 Hz or less gives none) / stops it.
void dosSound(int frequencyHz);
void dosNoSound();

// --- Names ------------------------------------------------------------------------
// The host path for a DOS name, each part matched without regard to case
// against what the directory holds (a part that matches nothing keeps its
// spelling, so a new file is created as named). Returns false with `error`
// set to 3 (path not found) for an unknown drive or a missing directory.
bool dosResolvePath(std::string_view dosName, std::string& hostPath, int& error);

// --- Text files ---------------------------------------------------------------------
// Read by lines: a CR ends a line and an LF right after it is skipped; at
// most 255 characters of a line are kept and the rest of it is skipped; a
// Ctrl-Z ends the file; reading past the end gives empty lines.
struct TextFileData;
class TextFile {
public:
    TextFile();
    ~TextFile();    // closes (and, for a replacement not yet closed, discards it)
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    std::unique_ptr<TextFileData> data;
};

void textReset(TextFile& f, std::string_view name);     // open for reading
int textTryReset(TextFile& f, std::string_view name);   // same, error number instead of runError
void textRewrite(TextFile& f, std::string_view name);   // create or truncate
void textAppend(TextFile& f, std::string_view name);    // cuts at a Ctrl-Z among the last 128 bytes
// Writes a new file beside `name` and, at textClose, moves it into place in
// one step, so readers see the old file or the new one, whole.
void textReplace(TextFile& f, std::string_view name);
// Removes what replacements of `name` left behind when their program was
// killed before textClose. Only where no other replacement of that file can
// be under way: under a lock that every writer of the file takes.
void textRemoveStaleReplacements(std::string_view name);
std::string textReadLine(TextFile& f);                  // at most 255 characters
char textReadChar(TextFile& f);                         // Ctrl-Z / end give 26
bool textEof(TextFile& f);
// The next characters as textReadChar would give them, up to max at once:
// stops before a Ctrl-Z and at the end, and gives 0 from there on.
std::size_t textReadBlock(TextFile& f, char* to, std::size_t max);
void textWrite(TextFile& f, std::string_view text);
void textWriteLine(TextFile& f, std::string_view text); // text + CR LF
void textClose(TextFile& f);
bool textIsOpen(const TextFile& f);

// Adds `bytes` at the end of a file (created when missing) in one write and
// makes them durable; the DOS error number instead of a run-time error (0 for
// success), for a record whose loss must not end what wrote it.
int fileTryAppend(std::string_view name, std::string_view bytes);

// --- Record files -------------------------------------------------------------------------
struct RecordFileData;
class RecordFile {
public:
    RecordFile();
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    std::unique_ptr<RecordFileData> data;
};
// Reading and writing is the DOS default mode; a file the program only
// reads is opened for reading, so that it may belong to someone else.
enum class FileAccess { readWrite, readOnly };
void recordReset(RecordFile& f, std::string_view name, int recordSize = 128,
                 FileAccess access = FileAccess::readWrite);
int recordTryReset(RecordFile& f, std::string_view name, int recordSize = 128,
                   FileAccess access = FileAccess::readWrite);
// Reads one whole record; a short record is run-time error 100.
void recordRead(RecordFile& f, void* buffer);
void recordClose(RecordFile& f);

// --- Locking --------------------------------------------------------------------------------
// An exclusive lock on a file or a directory that other copies of the
// program respect; held until the FileLock is released or destroyed. Nodes
// of a BBS run the door at the same time from the same directory.
struct FileLockData;
class FileLock {
public:
    FileLock();
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    std::unique_ptr<FileLockData> data;
};
void fileLockExclusive(FileLock& lock, std::string_view name);  // waits for the lock
void fileUnlock(FileLock& lock);

// --- The calendar -----------------------------------------------------------------------------
struct DosDateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;   // month 1-12
};
// Seconds since 1970 in UTC, by the system's clock.
std::int64_t dosUnixTime();
// That moment in the local time zone, and the zone's offset east of UTC.
DosDateTime dosLocalDateTime(std::int64_t unixTime);
int dosUtcOffsetMinutes(std::int64_t unixTime);

// --- Files whole, directories, and other programs' locks -----------------------------------------
// For files that other programs on the machine write (a mail tosser's
// packets and message bases). Names are resolved as above.

// The size of a file; DOS error number, 0 for success.
int fileTrySize(std::string_view name, std::uint64_t& size);
// At most `length` bytes from `offset` (fewer at the end of the file).
int fileTryReadAt(std::string_view name, std::uint64_t offset, std::size_t length, std::string& bytes);
// Writes `bytes` as a new file in `dir`: whole and on disk under a hidden
// temporary name first, then given the first of the names that `nameFor`
// proposes (called with 0, 1, 2 ...) that no file has yet; a file of that
// name is never replaced. A reader of the directory sees the file whole
// or not at all. `created` gets the name given. Temporary files of this
// kind left in `dir` by a program killed half way go first, once they are
// an hour old (no writer keeps one that long).
int fileTryCreateNew(std::string_view dir, const std::function<std::string(int)>& nameFor, std::string_view bytes,
                     std::string& created);
// Moves a file into the directory `toDir` (made when missing) under its own
// name, or that name with a number added when it is taken.
int fileTryMoveInto(std::string_view name, std::string_view toDir);
// The names of the ordinary files in a directory, sorted.
int dirTryList(std::string_view dir, std::vector<std::string>& names);

// The lock that message-base programs take on a base: a POSIX record lock
// on the first byte of a file, waited for up to `waitMs`. The file is read
// through the lock's own descriptor (closing any other one would drop it).
struct ByteLockData;
class ByteLock {
public:
    ByteLock();
    ~ByteLock();
    ByteLock(const ByteLock&) = delete;
    ByteLock& operator=(const ByteLock&) = delete;
    std::unique_ptr<ByteLockData> data;
};
// A write lock, as those programs take it; where the file may only be
// read, a read lock, which keeps their writers out the same way. Error 5
// when the wait is over and the lock is still held elsewhere.
int fileTryLockFirstByte(ByteLock& lock, std::string_view name, int waitMs);
int byteLockReadAt(ByteLock& lock, std::uint64_t offset, std::size_t length, std::string& bytes);
void byteUnlock(ByteLock& lock);
