/*
 * Runs the DOS-style file layer against real files in the fixture's directory and compares the
 * bytes, names and error codes that come out. A typical case plants a file with writeFile, makes
 * the layer open it under another spelling, and reads the result back with readFile or dirEntries,
 * past the layer. Operations that end the program run inside testRunUntilHalt, which hands back
 * the run-time error code, or -1 when the operation ended normally. Checks that depend on
 * permissions or on several processes run in children and report through a string or an exit
 * status.
 */
#include "platform/dos.h"
#include "platform/dosfind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/system.h"
#include "support/testhost.h"
#include "support/host_fixture.h"
#include "support/unprivileged.h"

namespace {

class DosFiles : public HostTest {
protected:
    // textEof is asked before each read, so an empty file gives no lines at all, and a final CR LF
    // does not add an empty line after the last one.
    std::vector<std::string> readLines(std::string_view name) {
        TextFile f;
        textReset(f, name);
        std::vector<std::string> lines;
        while (!textEof(f)) lines.push_back(textReadLine(f));
        textClose(f);
        return lines;
    }
    std::vector<std::string> dirEntries() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir())) {
            names.push_back(e.path().filename().string());
        }
        // directory_iterator promises no order, so the names are sorted to compare with a fixed
        // list. Dot files are listed too, which is how a temporary file left behind shows up.
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct LineCase {
    const char* what;
    // A std::string, not a char pointer, so that a case can hold a NUL byte.
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(DosFiles, TextLinesFollowTheDosRules) {
    const std::string longLine(300, 'x');
    // The CR has index 8191 and the LF index 8192, so a reader that fills 8192 bytes at a time
    // must remember the CR when it fetches the next block. Forgetting it would put the LF at the
    // start of the second line, "\nz".
    const std::string edge = std::string(8191, 'y') + "\r\nz";  // CR and LF in two reads
    const std::vector<LineCase> cases = {
        {"CR LF ends a line", "one\r\ntwo\r\n", {"one", "two"}},
        {"CR alone ends a line", "one\rtwo", {"one", "two"}},
        {"LF alone stays in the line", "one\ntwo\r\n", {"one\ntwo"}},
        {"only the LF right after the CR is skipped", "a\r\r\nb", {"a", "", "b"}},
        {"last line without a line end", "one\r\ntwo", {"one", "two"}},
        {"empty file", "", {}},
        {"256 and more characters: 255 kept, rest skipped", longLine + "\r\nnext", {longLine.substr(0, 255), "next"}},
        {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
        {"Ctrl-Z first", "\x1A" "one\r\n", {}},
        {"line end across the read buffer", edge, {std::string(255, 'y'), "z"}},
        {"bytes above 127 and NUL kept", std::string("\xFE\x00\xB0", 3) + "\r\n", {std::string("\xFE\x00\xB0", 3)}},
    };
    for (const auto& c : cases) {
        writeFile("T.TXT", c.bytes);
        EXPECT_EQ(readLines("T.TXT"), c.lines) << c.what;
    }
}

TEST_F(DosFiles, ReadingPastTheEndGivesEmptyLinesAndCtrlZ) {
    writeFile("T.TXT", "ab\r\n");
    TextFile f;
    textReset(f, "T.TXT");
    EXPECT_EQ(textReadChar(f), 'a');
    EXPECT_EQ(textReadChar(f), 'b');
    EXPECT_EQ(textReadChar(f), '\r');
    EXPECT_EQ(textReadChar(f), '\n');
    EXPECT_TRUE(textEof(f));
    // Repeated and mixed on purpose: at the end of the file neither call may change what the next
    // one gives. The 26 is Ctrl-Z, although the file holds no such byte.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(textReadChar(f), 26);
        EXPECT_EQ(textReadLine(f), "");
    }
    textClose(f);
    EXPECT_FALSE(textIsOpen(f));
}

struct AppendCase {
    const char* what;
    std::string before;
    std::string after;  // after appending the line "new"
};

TEST_F(DosFiles, AppendCutsAtACtrlZAmongTheLast128Bytes) {
    // With the Ctrl-Z before them these 127 bytes fill the 128-byte window exactly, so the Ctrl-Z
    // is its first byte and the text is cut there, leaving ten 'c'. One more 'd' pushes the Ctrl-Z
    // to 129 bytes from the end, where it stays as data. Both files are 138 bytes long, so only
    // the position differs.
    const std::string tail127(127, 'd');
    const std::vector<AppendCase> cases = {
        {"plain", "a\r\n", "a\r\nnew\r\n"},
        {"no line end: the new text follows on the same line", "a", "anew\r\n"},
        {"empty", "", "new\r\n"},
        {"Ctrl-Z at the end", "a\r\n\x1A", "a\r\nnew\r\n"},
        {"cut at the first Ctrl-Z of the tail", "a\r\n\x1Ajunk\x1A", "a\r\nnew\r\n"},
        {"Ctrl-Z exactly 128 bytes from the end", std::string(10, 'c') + "\x1A" + tail127,
         std::string(10, 'c') + "new\r\n"},
        {"Ctrl-Z 129 bytes from the end stays", std::string(9, 'c') + "\x1A" + tail127 + "d",
         std::string(9, 'c') + "\x1A" + tail127 + "dnew\r\n"},
    };
    for (const auto& c : cases) {
        writeFile("L.DAT", c.before);
        TextFile f;
        // The lower-case name must find L.DAT. Append does not create files: a name that is not
        // found ends with error 2.
        textAppend(f, "l.dat");
        textWriteLine(f, "new");
        textClose(f);
        EXPECT_EQ(readFile("L.DAT"), c.after) << c.what;
    }
}

TEST_F(DosFiles, RewriteCreatesWithTheGivenSpellingAndTruncates) {
    TextFile f;
    textRewrite(f, "NewFile.TXT");
    textWrite(f, "x");
    textWriteLine(f, "y");
    textClose(f);
    EXPECT_EQ(readFile("NewFile.TXT"), "xy\r\n");
    textRewrite(f, "newfile.txt");  // the existing file, whatever the case
    textClose(f);
    // On a host that tells case apart, a second spelling could have made a second file; the single
    // entry shows that the first was reused and kept its name.
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"NewFile.TXT"});
    EXPECT_EQ(readFile("NewFile.TXT"), "");
}

struct NameCase {
    const char* dosName;
    // Relative to the fixture's directory, in the host's spelling.
    const char* hostSuffix;     // nullptr: path not found
};

TEST_F(DosFiles, NamesMatchWithoutRegardToCaseAndMapDrives) {
    std::filesystem::create_directories(path("Sub/Deeper"));
    writeFile("VELTOR.DAT", "");
    writeFile("Sub/Deeper/Inner.txt", "");
    testSetEnv("DOOR_DRIVE_C", dir());
    // The trailing slash is deliberate: a mapped directory may be given with or without one.
    testSetEnv("DOOR_DRIVE_E", dir() + "/Sub/");
    // Directories on the way must exist, the last part need not: "sub\\\\deeper\\new.txt"
    // resolves, counts the doubled backslash as one and keeps "new.txt" as typed. A file used as a
    // directory and a drive without a mapping both give error 3, as a missing directory does.
    // "c:sub" without a root starts at the drive's mapped directory.
    const std::vector<NameCase> cases = {
        {"veltor.dat", "VELTOR.DAT"},
        {"SUB\\DEEPER\\INNER.TXT", "Sub/Deeper/Inner.txt"},
        {"sub/deeper\\inner.TXT", "Sub/Deeper/Inner.txt"},
        {"sub\\\\deeper\\new.txt", "Sub/Deeper/new.txt"},
        {"C:\\VELTOR.DAT", "VELTOR.DAT"},
        {"c:sub\\Deeper\\inner.txt", "Sub/Deeper/Inner.txt"},
        {"E:\\deeper\\inner.txt", "Sub/Deeper/Inner.txt"},
        {"VELTOR.DAT.", "VELTOR.DAT"},
        {"missing\\x.txt", nullptr},
        {"veltor.dat\\x", nullptr},
        {"D:\\VELTOR.DAT", nullptr},
    };
    for (const auto& c : cases) {
        std::string host;
        // Starts at a value that is no valid result, so the check for 0 below proves that success
        // sets it.
        int error = -1;
        bool ok = dosResolvePath(c.dosName, host, error);
        if (c.hostSuffix == nullptr) {
            EXPECT_FALSE(ok) << c.dosName;
            EXPECT_EQ(error, 3) << c.dosName;
        } else {
            ASSERT_TRUE(ok) << c.dosName;
            EXPECT_EQ(error, 0);
            // The resolved path may be relative or hold a doubled slash, so both sides are
            // normalised first. weakly_canonical is needed because new.txt does not exist, and
            // canonical would fail on it.
            EXPECT_EQ(std::filesystem::weakly_canonical(std::filesystem::absolute(host)),
                      std::filesystem::weakly_canonical(path(c.hostSuffix)))
                << c.dosName;
        }
    }
}

struct ErrorCase {
    const char* what;
    std::function<void()> op;
    int code;
    // nullptr where the code alone is checked.
    const char* report;
};

TEST_F(DosFiles, FailedOperationsEndWithTheirRunTimeError) {
    // One byte less than the 9471-byte record read below: the open succeeds and the read ends with
    // error 100.
    writeFile("SHORT.DAT", std::string(9470, 'r'));
    std::filesystem::create_directory(path("ADIR"));
    const std::vector<ErrorCase> cases = {
        {"read a missing file", [] { TextFile f; textReset(f, "NONE.TXT"); }, 2,
         "Runtime error 2: file not found"},
        {"append to a missing file", [] { TextFile f; textAppend(f, "NONE.TXT"); }, 2, nullptr},
        {"missing directory", [] { TextFile f; textRewrite(f, "NODIR\\X.TXT"); }, 3,
         "Runtime error 3: path not found"},
        {"unknown drive", [] { RecordFile f; recordReset(f, "Q:\\X.DAT"); }, 3, nullptr},
        {"a directory is no file", [] { TextFile f; textReset(f, "adir"); }, 5,
         "Runtime error 5: access denied"},
        {"short record", [] { RecordFile f; recordReset(f, "short.dat", 9471); char b[9471]; recordRead(f, b); },
         100, "Runtime error 100: read past end of file"},
        {"write to a file open for reading", [] { TextFile f; textReset(f, "SHORT.DAT"); textWrite(f, "x"); },
         105, nullptr},
        {"close a closed file", [] { TextFile f; textClose(f); }, 103, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testRunUntilHalt(c.op), c.code) << c.what;
        // The halt must also leave the code in the global exitCode, not only in the helper's
        // return value.
        EXPECT_EQ(exitCode, c.code) << c.what;
        if (c.report) {
            EXPECT_EQ(testLastRunErrorReport(), c.report) << c.what;
        }
    }
}

TEST_F(DosFiles, TryFormsGiveTheErrorInstead) {
    TextFile t;
    RecordFile r;
    EXPECT_EQ(textTryReset(t, "NONE.TXT"), 2);
    EXPECT_EQ(textTryReset(t, "NODIR\\NONE.TXT"), 3);
    EXPECT_EQ(recordTryReset(r, "NONE.DAT"), 2);
    // Opening does not judge the length: this one-byte file gives 0, and a short record would only
    // show at the read. After 0 the file is open and has to be closed.
    writeFile("RENEGADE.DAT", "x");
    EXPECT_EQ(recordTryReset(r, "renegade.dat"), 0);
    recordClose(r);
    // A failed try leaves the variable closed, so it needs no textClose, which would end with
    // error 103.
    EXPECT_FALSE(textIsOpen(t));
}

TEST_F(DosFiles, ReadOnlyFileIsRefusedForReadAndWrite) {
    // Root may write any file: the checks run in a child that is nobody.
    writeFile("RENEGADE.DAT", std::string(9471, 0));
    chmod(path("RENEGADE.DAT").c_str(), 0444);
    openDirectoryToAll(dir());
    // The child's findings come back as one string, so both codes are compared in the parent. The
    // first 5 comes from the default access, which wants reading and writing. The second matters
    // because a rename on the host does not ask whether the old file may be written, and the
    // replacement must be refused all the same.
    EXPECT_EQ(runUnprivileged([] {
                  RecordFile r;
                  int readWrite = recordTryReset(r, "RENEGADE.DAT", 9471);
                  int replace = testRunUntilHalt([] { TextFile f; textReplace(f, "RENEGADE.DAT"); });
                  return std::to_string(readWrite) + " " + std::to_string(replace);
              }),
              "5 5");
}

TEST_F(DosFiles, ReadOnlyOpenReadsAFileThatMayNotBeWritten) {
    std::string record(9471, 'r');
    writeFile("RENEGADE.DAT", record);
    chmod(path("RENEGADE.DAT").c_str(), 0444);
    openDirectoryToAll(dir());
    EXPECT_EQ(runUnprivileged([] {
                  RecordFile r;
                  // A failed open returns its code as text, so the mismatch with the expected
                  // record shows which error it was.
                  if (int error = recordTryReset(r, "renegade.dat", 9471, FileAccess::readOnly)) return "error " + std::to_string(error);
                  std::string buffer(9471, '\0');
                  recordRead(r, buffer.data());
                  recordClose(r);
                  return buffer;
              }),
              record);
}

TEST_F(DosFiles, RecordFilesReadWholeRecords) {
    std::string first(9471, 0);
    // 7 is odd, so i * 7 modulo 256 runs through all 256 byte values before it repeats. NUL, CR,
    // LF and Ctrl-Z are among them, and a record read must pass each one unchanged.
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i * 7);
    // The 100 extra bytes are part of a second record; they must not disturb the read of the
    // first.
    writeFile("RENEGADE.DAT", first + std::string(100, 'z'));
    RecordFile f;
    recordReset(f, "Renegade.Dat", 9471);
    std::string buffer(9471, '\0');
    recordRead(f, buffer.data());
    recordClose(f);
    EXPECT_EQ(buffer, first);

    // Exactly two records of 128 bytes, so the third read starts at the end of the file and gives
    // error 100.
    writeFile("SMALL.DAT", std::string(256, 's'));
    recordReset(f, "SMALL.DAT");  // 128 bytes when no size is given
    char two[128];
    recordRead(f, two);
    recordRead(f, two);
    EXPECT_EQ(testRunUntilHalt([&] { recordRead(f, two); }), 100);
}

TEST_F(DosFiles, ReplaceLeavesTheOldFileOrTheNewOneWhole) {
    writeFile("VELTOR.DAT", "old 1\r\nold 2\r\n");
    chmod(path("VELTOR.DAT").c_str(), 0640);
    {
        TextFile f;
        textReplace(f, "veltor.dat");
        textWriteLine(f, "new 1");
        // Until textClose the name still leads to the old contents; the new lines are in another
        // file.
        EXPECT_EQ(readFile("VELTOR.DAT"), "old 1\r\nold 2\r\n");
        textWriteLine(f, "new 2");
        textClose(f);
    }
    EXPECT_EQ(readFile("VELTOR.DAT"), "new 1\r\nnew 2\r\n");
    // The temporary file has to be gone after the close, not only renamed out of sight.
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"VELTOR.DAT"});
    struct stat st{};
    stat(path("VELTOR.DAT").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Ended half way: the destructor throws the new file away.
    int code = testRunUntilHalt([] {
        TextFile f;
        textReplace(f, "VELTOR.DAT");
        textWriteLine(f, "half");
        TextFile missing;
        // The missing file ends the operation with error 2 while f is still open, so f is
        // destroyed without a textClose. A replacement is then discarded, unlike a file from
        // textRewrite, whose unclosed output is kept.
        textReset(missing, "HEADER.1");
    });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(readFile("VELTOR.DAT"), "new 1\r\nnew 2\r\n");
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"VELTOR.DAT"});

    // A file that does not exist yet is created.
    TextFile f;
    textReplace(f, "VELTOR.ANS");
    textWriteLine(f, "bulletin");
    textClose(f);
    EXPECT_EQ(readFile("VELTOR.ANS"), "bulletin\r\n");
}

// What a killed replacement left goes, from the file's own directory only:
// a name of the same shape elsewhere (the current directory) is not its.
TEST_F(DosFiles, StaleReplacementsGoFromTheFilesOwnDirectoryOnly) {
    std::filesystem::create_directory(path("DATA"));
    writeFile("DATA/VELTOR.dat", "the list\r\n");
    writeFile("DATA/.VELTOR.dat.new-Ab12Cd", "killed half way");
    // "short" has five characters where "Ab12Cd" has six; a suffix of another length is not taken
    // for a leftover.
    writeFile("DATA/.VELTOR.dat.new-short", "not of the shape");
    writeFile("DATA/.OTHER.dat.new-Ab12Cd", "another file's");
    writeFile(".VELTOR.dat.new-Ab12Cd", "in the current directory");
    // Given in DOS form and in capitals: the file has to be found as VELTOR.dat first, since the
    // leftover carries the host's spelling in its name.
    textRemoveStaleReplacements("DATA\\VELTOR.DAT");
    EXPECT_FALSE(std::filesystem::exists(path("DATA/.VELTOR.dat.new-Ab12Cd")));
    for (const char* kept : {"DATA/VELTOR.dat", "DATA/.VELTOR.dat.new-short", "DATA/.OTHER.dat.new-Ab12Cd",
                             ".VELTOR.dat.new-Ab12Cd"})
        EXPECT_TRUE(std::filesystem::exists(path(kept))) << kept;
}

// A replacement is a new file renamed over the old one: it must not come
// out with the temporary file's 0600 (a BBS run under umask 077), nor lose a
// group the sysop gave the bulletin.
TEST_F(DosFiles, ReplaceKeepsTheModeAndGroupOfTheFileItReplaces) {
    struct Case {
        mode_t umaskBits;
        int oldMode;   // -1: no file there yet
        mode_t expected;
    };
    // With an old file its mode wins over the umask: under 077 a 0664 file stays 0664. Without one
    // the mode is what an ordinary creation gives, 0666 less the umask bits: 0600 for 077, 0644
    // for 022 and 0664 for 002.
    const Case cases[] = {
        {077, 0644, 0644}, {077, 0664, 0664}, {077, 0600, 0600}, {077, -1, 0600},
        {022, 0644, 0644}, {022, 0640, 0640}, {022, 0666, 0666}, {022, -1, 0644},
        {002, -1, 0664},
    };
    // The umask belongs to the whole process, so the earlier value is kept and put back after the
    // loop for the tests that follow.
    mode_t before = umask(022);
    for (const Case& c : cases) {
        // std::to_string prints decimal: 077 appears as 63 and 0644 as 420.
        SCOPED_TRACE("umask " + std::to_string(c.umaskBits) + " old mode " + std::to_string(c.oldMode));
        ::unlink(path("VELTOR.ANS").c_str());
        if (c.oldMode >= 0) {
            writeFile("VELTOR.ANS", "old\r\n");
            // Set by chmod because the mode given at creation is filtered by the umask.
            ASSERT_EQ(chmod(path("VELTOR.ANS").c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        // In force only while the replacement is made; preparing the old file and checking the
        // result happen under 022.
        umask(c.umaskBits);
        TextFile f;
        textReplace(f, "VELTOR.ANS");
        textWriteLine(f, "new");
        textClose(f);
        umask(022);
        struct stat st{};
        ASSERT_EQ(stat(path("VELTOR.ANS").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(readFile("VELTOR.ANS"), "new\r\n");
    }
    umask(before);

    // A group other than the door's own stays where the door may give it
    // (root may give any; a user only one of its own groups).
    if (geteuid() == 0) {
        constexpr gid_t webGroup = 4242;
        // A user ID of -1 leaves the owner alone. The group goes first because chown may clear the
        // set-group-ID bit that the next line sets.
        ASSERT_EQ(chown(path("VELTOR.ANS").c_str(), static_cast<uid_t>(-1), webGroup), 0);
        ASSERT_EQ(chmod(path("VELTOR.ANS").c_str(), 02640), 0);
        TextFile f;
        textReplace(f, "VELTOR.ANS");
        textWriteLine(f, "grouped");
        textClose(f);
        struct stat st{};
        ASSERT_EQ(stat(path("VELTOR.ANS").c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, webGroup);
        EXPECT_EQ(st.st_mode & 07777, 02640u) << "the set-group-ID bit is set after the group";
    }
}

TEST_F(DosFiles, UnclosedOutputIsKeptByTheDestructor) {
    {
        TextFile f;
        textRewrite(f, "OUT.TXT");
        textWriteLine(f, "kept");
    }
    EXPECT_EQ(readFile("OUT.TXT"), "kept\r\n");
}

// Adds one to the number in the file, slowly, under the lock; the file is
// replaced each time, so a waiter must not keep the lock of the old one.
void addOneUnderLock() {
    FileLock lock;
    // Taken before the number is read and under another spelling than the reads below, which must
    // still mean the same file.
    fileLockExclusive(lock, "count.dat");
    TextFile in;
    textReset(in, "COUNT.DAT");
    int n = std::stoi(textReadLine(in));
    textClose(in);
    // Widens the gap between reading and writing, so that without a working lock two processes
    // would soon read the same number and an increment would be lost.
    usleep(1000);
    TextFile out;
    textReplace(out, "COUNT.DAT");
    textWriteLine(out, std::to_string(n + 1));
    textClose(out);
    // Only after textClose has put the new file in place: released earlier, the next process could
    // still read the old number.
    fileUnlock(lock);
}

TEST_F(DosFiles, LockSerialisesCopiesOfTheProgram) {
    writeFile("COUNT.DAT", "0\r\n");
    constexpr int children = 16, rounds = 3;
    // A starting gate: nothing is ever written to it, and the children wait for its end of file.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            char go;
            // read returns 0 only when no write end is open any more. So each child closes its own
            // copy first, and the parent closes the last one after the final fork.
            while (::read(start[0], &go, 1) > 0) {
            }
            int code = testRunUntilHalt([] {
                for (int round = 0; round < rounds; ++round) addOneUnderLock();
            });
            // -1 means no halt happened. _exit leaves without running the exit handlers and static
            // destructors that the child inherited from the test program.
            _exit(code == -1 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);   // all of them start at once
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 16 children times 3 rounds make 48; a smaller number means that increments were lost.
    EXPECT_EQ(readFile("COUNT.DAT"), std::to_string(children * rounds) + "\r\n");
}

TEST_F(DosFiles, LockOnAMissingFileIsFileNotFound) {
    // Locking opens an existing file and does not create one.
    EXPECT_EQ(testRunUntilHalt([] { FileLock lock; fileLockExclusive(lock, "NONE.DAT"); }), 2);
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(DosNames, WildcardsMatchNameAndExtensionApart) {
    // A name without a dot has an empty extension, which "*.*" and "VELTOR.?" accept, the latter
    // because a "?" at the end may match nothing. "VELTOR.10" fails against "VELTOR.?" since two
    // characters stand against one "?". A pattern without a dot asks for an empty extension, so
    // "VELTOR" does not match "VELTOR.1".
    const std::vector<MatchCase> cases = {
        {"VELTOR.?", "VELTOR.1", true},
        {"VELTOR.?", "VELTOR", true},
        {"VELTOR.?", "VELTOR.A", true},
        {"VELTOR.?", "veltor.9", true},
        {"VELTOR.?", "VELTOR.10", false},
        {"VELTOR.?", "VELTOR.dat", false},
        {"VELTOR.?", "VELTORX.1", false},
        {"VELTOR.??", "VELTOR.10", true},
        {"VELTOR.??", "VELTOR.1", true},
        {"VELTOR", "VELTOR", true},
        {"VELTOR", "VELTOR.1", false},
        {"*.*", "VELTOR.ans", true},
        {"*.*", "README", true},
        {"*.ANS", "veltor.ans", true},
        {"*.ANS", "veltor.asc", false},
        {"V?LTOR.*", "VELTOR.dat", true},
        {"VELT?R.*", "VELTR.dat", false},   // "?" matches none only at the end
        {"VELTOR??.*", "VELTOR.x", true},
        {"A*B.*", "AXYZ.q", true},          // after "*" the rest of the part counts not
        {"*.D*", "list.dat", true},
        {"*.D*", "list.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dosNameMatches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
    }
}

struct FindCase {
    const char* pattern;
    std::uint8_t attr;
    // In the order the search must give them, not only as a set.
    std::vector<std::string> found;
};

TEST_F(DosFiles, FindFirstAndNextListWhatMatches) {
    for (const char* name : {"VELTOR.1", "VELTOR.2", "VELTOR", "veltor.a", "VELTOR.10", "VELTOR.dat",
                             ".VELTOR", "Sub/VELTOR.7"}) {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        writeFile(name, "x");
    }
    // A directory whose name fits "VELTOR.?": it may appear only when faDirectory is asked for.
    std::filesystem::create_directory(path("VELTOR.D"));
    testSetEnv("DOOR_DRIVE_C", dir() + "/Sub");
    // Names come in byte order, capitals before small letters, so "veltor.a" is last. "*." takes
    // names without an extension; the directory Sub fits too but is left out without faDirectory,
    // and .VELTOR counts as hidden for its leading dot. A missing directory gives an empty search,
    // not a halt.
    const std::vector<FindCase> cases = {
        {"VELTOR.?", faArchive, {"VELTOR", "VELTOR.1", "VELTOR.2", "veltor.a"}},
        {"VELTOR.?", faArchive | faDirectory, {"VELTOR", "VELTOR.1", "VELTOR.2", "VELTOR.D", "veltor.a"}},
        {"*.", faArchive, {"VELTOR"}},
        {"*.", faArchive | faHidden, {".VELTOR", "VELTOR"}},
        {"SUB\\VELTOR.?", faArchive, {"VELTOR.7"}},
        {"C:\\veltor.?", faArchive, {"VELTOR.7"}},
        {"C:veltor.?", faArchive, {"VELTOR.7"}},
        {"NOWHERE\\VELTOR.?", faAnyFile, {}},
        {"*.XYZ", faAnyFile, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        SearchRec rec;
        // rec carries the search from one call to the next, so findNext needs the same one that
        // findFirst filled.
        for (bool more = findFirst(c.pattern, c.attr, rec); more; more = findNext(rec)) {
            found.push_back(rec.name);
        }
        EXPECT_EQ(found, c.found) << c.pattern << " attr " << int(c.attr);
    }
    SearchRec rec;
    // The directory VELTOR.D fits this pattern as well; the attribute filter leaves VELTOR.dat as
    // the only hit, and the findNext below confirms it.
    ASSERT_TRUE(findFirst("VELTOR.D*", faArchive, rec));
    EXPECT_EQ(rec.name, "VELTOR.dat");
    EXPECT_EQ(rec.size, 1);
    EXPECT_EQ(rec.attr & faArchive, faArchive);
    EXPECT_FALSE(findNext(rec));
}

}  // namespace
