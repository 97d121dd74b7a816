// --help and --version of every program, run as a sysop runs them from a
// shell: on a terminal, in a directory with nothing in it. They answer on
// standard output with exit code 0, look at no file there, create none, and
// leave the terminal's modes as they were. A BBS's command line, where those
// words are not the first argument, still reaches the door. The revision in
// the version, and the manual pages as installed.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/door_process.h"

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The modes of a terminal nobody has changed yet.
termios freshTerminalModes() {
    int master = -1, slave = -1;
    termios modes{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) tcgetattr(slave, &modes);
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    return modes;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// What happens in a directory: every open (of the directory itself when it
// is listed, or of a file in it), every file made, renamed in or read.
class DirectoryWatch {
public:
    explicit DirectoryWatch(const std::string& dir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS | IN_CREATE | IN_MOVED_TO);
    }
    ~DirectoryWatch() {
        if (fd_ >= 0) close(fd_);
    }
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    bool valid() const { return fd_ >= 0; }
    // The names of what was touched since the last call ("." for the
    // directory itself).
    std::vector<std::string> touched() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                names.emplace_back(event->len > 0 ? event->name : ".");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_ = -1;
};

struct InfoCase {
    std::string program;   // "" for veltor
    std::string argument;
    std::vector<std::string> shown;
};

TEST(HelpAndVersion, AnsweredFromAnEmptyDirectoryWithoutTouchingItOrTheTerminal) {
    const std::string version = " " VELTOR_PROJECT_VERSION;
    const InfoCase cases[] = {
        {"", "--help",
         {"usage: veltor [N] [/Pdir] [/Nn]", "\n  /Pdir ", "\n  /Nn ", "\n  /L ", "DOOR_LOCAL=", "DOOR_COMn=",
          "listen:PORT", "telnet, raw, clocal, utf8", "DOOR_DRIVE_X=", "RENEGADE.DAT", "VELTOR.ans", "Exit codes",
          "share/veltor/docs/"}},
        {"", "-h", {"usage: veltor [N]"}},
        {"", "--version", {"veltor" + version}},
        {VELTOR_SETUP_BINARY, "--help",
         {"usage: veltor-setup DIR", "\n  --bbstype TYPE ", "\n  --version ", "Exit codes: 0 done; 1 a failure",
          "2 a mistake on the command line"}},
        {VELTOR_SETUP_BINARY, "-h", {"usage: veltor-setup DIR"}},
        {VELTOR_SETUP_BINARY, "--version", {"veltor-setup" + version}},
        {VELTOR_WALL_BINARY, "--help",
         {"usage: veltor-wall DIR", "\n  list ", "\n  delete N", "\n  purge --user NAME", "\n  export --html FILE",
          "\n  sync ", "\n  --version ", "Exit codes: 0"}},
        {VELTOR_WALL_BINARY, "-h", {"usage: veltor-wall DIR"}},
        {VELTOR_WALL_BINARY, "--version", {"veltor-wall" + version}},
    };
    const termios fresh = freshTerminalModes();
    for (const InfoCase& c : cases) {
        SCOPED_TRACE((c.program.empty() ? "veltor" : fs::path(c.program).filename().string()) + " " + c.argument);
        ScratchDir empty;
        DirectoryWatch watch(empty.path());
        ASSERT_TRUE(watch.valid());
        DoorSpec s;
        s.program = c.program;
        s.directory = empty.path();
        s.args = {c.argument};
        s.captureStderr = true;
        DoorProcess program(s);
        ASSERT_TRUE(program.waitExit());
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(program.standardError(), "");
        // Standard output is the terminal: the text and nothing else, no
        // control sequence of a screen being set up.
        const std::string& out = program.sysopOutput();
        for (const std::string& part : c.shown) EXPECT_TRUE(contains(out, part)) << part << "\n" << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_TRUE(sameModes(program.sysopTerminalModes(), fresh));
        EXPECT_EQ(watch.touched(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(empty.path()));
    }
}

TEST(HelpAndVersion, TheWatchSeesTheDoorLookForItsFiles) {
    // Without those words the door looks for RENEGADE.DAT in the same empty
    // directory: the watch above would have seen it.
    ScratchDir empty;
    DirectoryWatch watch(empty.path());
    DoorSpec s;
    s.directory = empty.path();
    s.args = {"--helpful"};
    s.captureStderr = true;
    DoorProcess door(s);
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_NE(watch.touched(), std::vector<std::string>{});
}

TEST(HelpAndVersion, OnlyTheWholeFirstArgumentCounts) {
    // The BBS's command lines and the sysop-keys box as before; the words
    // later on the line, or as part of a word, are the door's own arguments.
    struct LineCase {
        std::vector<std::string> args;
        const char* shown;
        // The demo's local logon, which draws the local screen from the
        // start; else the drop file, a local call once it is read.
        bool demoLogon = false;
    };
    ScratchDir drop;
    drop.write("DOOR.SYS",
               "COM0:\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nFar Away\r\n\r\n\r\n\r\n\r\n100\r\n0\r\n\r\n\r\n"
               "60\r\nGR\r\n");
    const LineCase cases[] = {
        {{"2", "/P" + drop.path()}, "to abort and return to BBS."},
        {{"/P" + drop.path(), "--version"}, "to abort and return to BBS."},
        {{"2", "/P" + drop.path(), "--help"}, "to abort and return to BBS."},
        {{"/?"}, "- Press [Enter] -", true},
        {{"?", "--help"}, "- Press [Enter] -", true},
        {{"--HELP", "/P" + drop.path()}, "to abort and return to BBS."},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        ScratchDir dir;
        dir.copyFrom(VELTOR_SOURCE_DIR "/demo");
        if (!c.demoLogon) dir.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
        DoorSpec s;
        s.directory = dir.path();
        s.args = c.args;
        s.captureStderr = true;
        DoorProcess door(s);
        ASSERT_TRUE(door.waitForSysopText(c.shown)) << door.sysopScreen().text();
        EXPECT_FALSE(contains(door.sysopOutput(), "usage: veltor"));
        door.typeSysop("\r");
        ASSERT_TRUE(door.waitExit());
        EXPECT_EQ(door.exitCode(), 0);
    }
}

}  // namespace

namespace {

// The script the build runs for the revision, on a tree of the test's.
struct Revision {
    std::string header;
    fs::file_time_type written;
};

// The script's standard output; a failure fails the test.
std::string runShell(const std::string& script, const std::string& directory) {
    DoorSpec s;
    s.program = "/bin/sh";
    s.args = {"-c", script};
    s.directory = directory;
    s.sysopTerminal = false;
    s.captureStderr = true;
    DoorProcess shell(s);
    EXPECT_TRUE(shell.waitExit(60000)) << script;
    EXPECT_EQ(shell.exitCode(), 0) << script << "\n" << shell.standardError();
    return shell.standardOutput();
}

Revision revisionOf(const std::string& tree, const ScratchDir& out) {
    runShell(std::string("'") + VELTOR_CMAKE_COMMAND + "' -DSOURCE_DIR='" + tree + "' -DOUTPUT='" +
                 out.file("revision.h") + "' -P '" VELTOR_SOURCE_DIR "/scripts/version.cmake'",
             out.path());
    return {out.read("revision.h"), fs::last_write_time(out.file("revision.h"))};
}

const std::string git = "git -c user.name=Test -c user.email=test@example.invalid -c init.defaultBranch=main ";

TEST(VersionRevision, TheCommitOfItsOwnCheckoutAndNoneElsewhere) {
    ScratchDir out;
    // A tree that is no checkout (a release tarball unpacked), and one
    // unpacked inside some other repository: no revision of either.
    ScratchDir tarball;
    tarball.write("CMakeLists.txt", "project(x)\n");
    EXPECT_TRUE(contains(revisionOf(tarball.path(), out).header, "#define VELTOR_REVISION \"\"\n"));
    ScratchDir outer;
    outer.write("veltor/CMakeLists.txt", "project(x)\n");
    runShell(git + "init -q && " + git + "add -A && " + git + "commit -qm outer", outer.path());
    EXPECT_TRUE(contains(revisionOf(outer.file("veltor"), out).header, "#define VELTOR_REVISION \"\"\n"));

    // A checkout of its own: its commit, and "-dirty" once a file differs.
    ScratchDir checkout;
    checkout.write("CMakeLists.txt", "project(x)\n");
    std::string head =
        runShell(git + "init -q && " + git + "add -A && " + git + "commit -qm one && git rev-parse --short=12 HEAD",
                 checkout.path());
    if (!head.empty() && head.back() == '\n') head.pop_back();
    ASSERT_EQ(head.size(), 12u);
    Revision clean = revisionOf(checkout.path(), out);
    EXPECT_TRUE(contains(clean.header, "#define VELTOR_REVISION \"" + head + "\"\n")) << clean.header;
    // Unchanged, the header is not written again: nothing is recompiled.
    EXPECT_EQ(revisionOf(checkout.path(), out).written, clean.written);
    checkout.write("CMakeLists.txt", "project(y)\n");
    EXPECT_TRUE(contains(revisionOf(checkout.path(), out).header, "\"" + head + "-dirty\"")) << out.read("revision.h");
}

// The manual pages as a sysop reads them after `cmake --install`: found by
// man under the prefix, and clean under both formatters' strictest checks.
TEST(ManualPages, InstalledFoundByManAndLintClean) {
    ScratchDir prefix;
    runShell(std::string("'") + VELTOR_CMAKE_COMMAND + "' --install '" VELTOR_BUILD_DIR "' --prefix '" + prefix.path() +
                 "' >/dev/null",
             prefix.path());
    const std::string man = prefix.file("share/man");
    struct Page {
        const char* file;
        const char* name;
        std::vector<std::string> shown;
    };
    const Page pages[] = {
        {"man1/veltor.1", "veltor", {"veltor - the oneliner door", "DOOR_COM1 to DOOR_COM4", "EXIT STATUS"}},
        {"man1/veltor-setup.1", "veltor-setup", {"veltor-setup - make a directory", "EXIT STATUS"}},
        {"man5/veltor.cfg.5", "veltor.cfg", {"VELTOR.CFG - the configuration file", "MAXTIME", "DOORSYS"}},
        {"man1/veltor-wall.1", "veltor-wall", {"veltor-wall - the sysop's side", "purge --user", "EXIT STATUS"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.file);
        const std::string path = man + "/" + page.file;
        ASSERT_TRUE(fs::exists(path));
        const std::string shown = runShell("MANWIDTH=80 MANPAGER=cat PAGER=cat man -M '" + man + "' " + page.name, prefix.path());
        for (const std::string& part : page.shown) EXPECT_TRUE(contains(shown, part)) << part << "\n" << shown;
        EXPECT_TRUE(contains(shown, "veltor " VELTOR_PROJECT_VERSION)) << shown;
        // Every warning of groff, every message of mandoc's lint down to
        // style, and what man itself says about the page: nothing.
        EXPECT_EQ(runShell("groff -ww -man -z '" + path + "' 2>&1", prefix.path()), "");
        EXPECT_EQ(runShell("mandoc -T lint -W style '" + path + "' 2>&1", prefix.path()), "");
        EXPECT_EQ(runShell("MANWIDTH=80 man --warnings=w -l '" + path + "' 2>&1 >/dev/null", prefix.path()), "");
    }
}

}  // namespace

namespace {

// The tables of a guide in a page: Markdown's marks become roff's, whatever
// a keyword's row holds, and the page stays clean.
TEST(ManualPages, GuideTablesInRoffWhateverTheRowsHold) {
    ScratchDir dir;
    dir.write("page.5.in",
              ".TH T 5 2026-12-26 \"t @V@\" \"File Formats\"\n.SH NAME\nt \\- t\n.SH KEYWORDS\nThe keywords:\n"
              "@TABLE Keywords@\n");
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "words that wrap ";
    dir.write("guide.md",
              "# Guide\n\n## Other\n\n| A | B |\n|---|---|\n| `WRONG` | not this table |\n\n### Keywords\n\nText.\n\n"
              "| Keyword | Value | Effect |\n|---|---|---|\n"
              "| `BULLETIN` | `ANSI\\|PIPE` | the bulletin's codes, see [hosts](hosts/README.md) |\n"
              "| `BLOCKWORDS` | a file (`C:\\WORDS.TXT`) | *no* line with a word of it — at all; " + longText + "|\n"
              "| `EXPORT` | `HTML` or `JSON` | written; 0–15 ½ |\n"
              "| .dotted | 'quoted' | a name that starts a line |\n"
              "| `EMPTY` | | |\n");
    runShell("'" VELTOR_MANPAGE_BINARY "' page.5.in page.5 guide.md V=9.9", dir.path());
    const std::string page = dir.read("page.5");
    for (const char* roff : {"\\fBBULLETIN\\fR\n", "Value: \\fBANSI|PIPE\\fR\n", "see hosts\n",
                             "\\fBC:\\eWORDS.TXT\\fR", "\\fIno\\fR line", "\\(em", "\n\\&.dotted\n", "Value: 'quoted'", "\\(en15 \\[u00BD]",
                             "\\fBEMPTY\\fR\n.ad b\n", "\"t 9.9\""})
        EXPECT_TRUE(contains(page, roff)) << roff << "\n" << page;
    EXPECT_FALSE(contains(page, "WRONG"));
    EXPECT_FALSE(contains(page, "@"));
    EXPECT_EQ(runShell("groff -ww -man -z page.5 2>&1", dir.path()), "");
    EXPECT_EQ(runShell("mandoc -T lint -W style page.5 2>&1", dir.path()), "");

    // A heading the guide no longer has fails the build, naming it.
    dir.write("page.5.in", ".TH T 5\n@TABLE Gone@\n");
    DoorSpec s;
    s.program = VELTOR_MANPAGE_BINARY;
    s.args = {"page.5.in", "out.5", "guide.md"};
    s.directory = dir.path();
    s.sysopTerminal = false;
    s.captureStderr = true;
    DoorProcess tool(s);
    ASSERT_TRUE(tool.waitExit());
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(contains(tool.standardError(), "no table under \"Gone\"")) << tool.standardError();
}

}  // namespace

namespace {

// The sysop's commands end as every shell command does: 0 done, 1 a
// failure, 2 a mistake on the command line, each mistake or failure in one
// line on standard error.
TEST(ExitCodes, SysopCommandsSayDoneFailedOrMisusedInOneLine) {
    struct Case {
        const char* script;   // run in a scratch directory; $SETUP and $WALL are the programs
        int exitCode;
        const char* said;     // the start of the line on standard error
    };
    const Case cases[] = {
        {"\"$SETUP\" door", 0, ""},
        {"\"$SETUP\"", 2, "veltor-setup: no directory given"},
        {"\"$SETUP\" door --bbsname", 2, "veltor-setup: --bbsname needs a value"},
        {"\"$SETUP\" door --colour=red", 2, "veltor-setup: unknown option --colour=red"},
        {"touch door && \"$SETUP\" door", 1, "veltor-setup: "},
        // The working directory gone under it: the library's error, not a crash.
        {"mkdir gone && cd gone && rmdir ../gone && \"$SETUP\" door", 1, "veltor-setup: "},
        {"\"$SETUP\" door >/dev/null && \"$WALL\" door list", 0, ""},
        {"\"$WALL\"", 2, "veltor-wall: "},
        {"\"$WALL\" door shout", 2, "veltor-wall: "},
        {"\"$WALL\" door delete 0", 2, "veltor-wall: "},
        {"\"$WALL\" nowhere list", 1, "veltor-wall: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScratchDir dir;
        DoorSpec s;
        s.program = "/bin/sh";
        s.args = {"-c", c.script};
        s.env = {"SETUP=" VELTOR_SETUP_BINARY};
        s.env.push_back("WALL=" VELTOR_WALL_BINARY);
        s.directory = dir.path();
        s.sysopTerminal = false;
        s.captureStderr = true;
        DoorProcess setup(s);
        ASSERT_TRUE(setup.waitExit(30000));
        EXPECT_EQ(setup.exitCode(), c.exitCode) << setup.standardError();
        const std::string& err = setup.standardError();
        if (c.exitCode == 0) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_TRUE(err.starts_with(c.said)) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.ends_with("\n")) << err;
    }
}

}  // namespace
