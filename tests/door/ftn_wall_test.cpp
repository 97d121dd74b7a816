// The door's side of the mail network on real files: a store writes one
// packet into the spool, lines from other boards are merged into the list
// and the bulletin, bad packets are moved aside and named, and a JAM base is
// read under its lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "door/ftn.h"
#include "door/ftnpacket.h"
#include "door/listfiles.h"
#include "door/store.h"
#include "kit/config/config.h"
#include "kit/core/doorinfo.h"
#include "kit/core/kit_fixture.h"

namespace {

namespace fs = std::filesystem;
// An expected line is built as this prefix plus the text and a CR LF. The space after \xFE also
// ends the hex escape.
const std::string prefix = " |08\xFE |07";

// Gives each test an empty list, one header, a known user and board, and empty spool and incoming
// directories. Tests fill in ftnSettings, call configure(), and then store or merge. The settings
// are global, so they are cleared on both sides of a test.
class FtnWallTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        listFilesInit();
        ftnSettings = FtnSettings{};
        mkdir(path("spool").c_str(), 0755);
        mkdir(path("in").c_str(), 0755);
        // The list has to exist even when it is empty, because readList ends in run error 2
        // without it.
        writeFile("VELTOR.dat", "");
        writeFile("VELTOR.1", "head\r\n");
        // Picks VELTOR.1 directly, so that no test here depends on the header draw.
        headerExt = "1";
        doorInfo.userFirstName = "Ann";
        doorInfo.userLastName = "Smith";
        doorInfo.bbsName = "Board A";
    }
    void TearDown() override {
        ftnSettings = FtnSettings{};
        ftnInit();
        KitTest::TearDown();
    }
    // ASSERT_TRUE needs a function that returns void. A failure leaves only this helper, so the
    // calling test runs on, but it is still recorded as failed.
    static void configure() {
        std::string error;
        ASSERT_TRUE(ftnConfigure(error)) << error;
    }
    // Sorted, because directory_iterator gives no fixed order and the tests compare whole lists.
    // Subdirectories are listed too, and a missing directory counts as empty.
    std::vector<std::string> filesIn(const std::string& sub) const {
        std::vector<std::string> names;
        if (!fs::exists(path(sub))) return names;
        for (const auto& e : fs::directory_iterator(path(sub))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A packet from another board, as its door would post it.
    std::string packetFrom(const std::string& address, const std::string& author, const std::string& text,
                           std::uint32_t serial, int hour = 10) {
        // The MSGID is made from the sender and the serial alone. Two calls with the same address
        // and serial therefore give the same message identity even if the text differs, which is
        // how the tests make duplicates.
        FtnPost post;
        ftnParseAddress(address, post.from);
        ftnParseAddress("21:1/101", post.to);
        post.area = "FSX_DAT";
        post.author = author;
        post.board = "Board B";
        post.text = text;
        post.msgid = ftnMsgid(post.from, serial);
        post.programId = "other 1.0";
        post.when = {2026, 1, 2, hour, 0, 0};
        return ftnPacketBytes(post);
    }
};

// Both lines are the same on purpose: only the MSGID can tell the two packets apart.
TEST_F(FtnWallTest, EachStoreWritesOnePacketWithItsOwnMsgid) {
    ftnSettings.address = "21:1/101";
    ftnSettings.spool = path("spool");
    ftnSettings.password = "PW";
    configure();
    storeAndPublish("same words");
    storeAndPublish("same words");
    std::vector<std::string> names = filesIn("spool");
    ASSERT_EQ(names.size(), 2u);
    std::set<std::string> msgids;
    for (const std::string& name : names) {
        // Eight characters and ".pkt" make twelve, so substr(8) must be exactly the extension.
        EXPECT_EQ(name.size(), 12u);
        EXPECT_EQ(name.substr(8), ".pkt");
        FtnPacket packet;
        std::string why;
        ASSERT_TRUE(ftnParsePacket(readFile("spool/" + name), packet, why)) << why;
        EXPECT_EQ(ftnAddressText(packet.from), "21:1/101");
        // No destination is set, so it is derived from the door's own address. That address has no
        // point here, which makes sender and receiver equal.
        EXPECT_EQ(ftnAddressText(packet.to), "21:1/101");
        EXPECT_EQ(packet.password, "PW");
        ASSERT_EQ(packet.messages.size(), 1u);
        FtnNetLine line;
        ASSERT_EQ(ftnReadOneliner(packet.messages[0], 4'000'000'000, line, why), FtnVerdict::oneliner);
        EXPECT_EQ(line.author, "Ann Smith");
        EXPECT_EQ(line.board, "Board A");
        EXPECT_EQ(line.text, "same words");
        msgids.insert(line.msgid);
    }
    // A set drops equal entries, so two left from two packets means that the ids differ.
    EXPECT_EQ(msgids.size(), 2u);
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "same words\r\n" + prefix + "same words\r\n");
}

// A post killed half way leaves its hidden temporary packet in the spool;
// the next post removes it once it is old enough that no writer can own it
// (the spool may be shared by door directories with no lock in common).
// Only files of exactly that shape go.
TEST_F(FtnWallTest, APostRemovesOnlyStaleTemporaryPacketsFromTheSpool) {
    ftnSettings.address = "21:1/101";
    ftnSettings.spool = path("spool");
    configure();
    // One file put into the spool before the store: its age, and whether the store should remove
    // it. An age of 30 minutes stays and 120 goes, so the limit may lie anywhere between them.
    struct Entry {
        const char* name;
        int minutesOld;
        bool removed;
    };
    const Entry entries[] = {
        {".veltor-new-Ab12Cd", 120, true},
        {".veltor-new-Xy34Zw", 0, false},     // a live writer's
        {".veltor-new-Qr56St", 30, false},
        {".veltor-new-Ab12C", 120, false},    // not the shape mkostemp makes
        {".veltor-new-Ab12Cde", 120, false},
        {".veltor-new-Ab-2Cd", 120, false},
        {"veltor-new-Ab12Cd", 120, false},
        {".veltor-new-Dir000", 120, false},   // a directory
        {".veltor-new-Lnk000", 120, false},   // a link
    };
    writeFile("elsewhere", "not the door's");
    for (const Entry& e : entries) {
        std::string name = "spool/" + std::string(e.name);
        // The prefix ".veltor-new-" is 12 characters long, so this is the six-character ending.
        // The name without the leading dot gives "b12Cd" here, matches neither kind and becomes a
        // plain file.
        std::string_view kind = std::string_view(e.name).substr(12);
        if (kind == "Dir000") ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0);
        else if (kind == "Lnk000") ASSERT_EQ(symlink(path("elsewhere").c_str(), path(name).c_str()), 0);
        else writeFile(name, "half a packet");
        // The age is set after the entry is made, since creating it stamps it with the present
        // time.
        time_t when = time(nullptr) - e.minutesOld * 60;
        timespec times[2] = {{when, 0}, {when, 0}};
        // Without AT_SYMLINK_NOFOLLOW the call would age the file "elsewhere" and leave the link
        // itself new. The link would then survive for its age and not for its kind.
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << e.name;
    }
    storeAndPublish("after the crash");
    for (const Entry& e : entries) {
        // symlink_status looks at the entry itself, so a link counts as present whatever becomes
        // of its target.
        bool gone = !fs::exists(fs::symlink_status(path("spool/" + std::string(e.name))));
        EXPECT_EQ(gone, e.removed) << e.name;
    }
    std::vector<std::string> names = filesIn("spool");
    // The spared entries are still in the spool, so only finished packets are counted.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".pkt"); }), 1);
    EXPECT_EQ(readFile("elsewhere"), "not the door's");
}

// A failed post must not cost the user the line: list and bulletin are written as usual and the
// failure is put in the notes.
TEST_F(FtnWallTest, APostThatCannotBeWrittenKeepsTheLine) {
    ftnSettings.address = "21:1/101.5";
    // The missing directory passes configure() and shows only when the packet is to be written.
    ftnSettings.spool = path("no such dir");
    configure();
    storeAndPublish("kept");
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "kept\r\n");
    EXPECT_EQ(readFile("VELTOR.ans"), "head\r\n" + prefix + "kept\r\n");
    EXPECT_NE(ftnNotes().find("post not sent"), std::string::npos) << ftnNotes();
}

// Four files go in. The first packet adds a line, the second repeats its MSGID and adds nothing,
// yet both end in "done". The third is cut short and goes to "bad", and the text file stays where
// it is.
TEST_F(FtnWallTest, PacketsFromElsewhereAreMergedOnceAndMovedAside) {
    ftnSettings.address = "21:1/101";
    ftnSettings.spool = path("spool");
    ftnSettings.incoming = "PKT " + path("in");
    configure();
    writeFile("VELTOR.dat", prefix + "local one\r\n");
    // The text starts with the ANSI sequence that clears the screen. The merged line expected
    // below is without it, so a remote board can't send screen control into the list.
    writeFile("in/00000001.pkt", packetFrom("21:1/102", "Bob", "\x1b[2Jhello from B", 7));
    writeFile("in/00000002.pkt", packetFrom("21:1/102", "Bob", "hello from B", 7));   // the same MSGID again
    std::string cut = packetFrom("21:1/102", "Eve", "cut", 8);
    // Five bytes less at the end leave a packet that starts well but breaks off, so it must be
    // refused as a whole.
    writeFile("in/00000003.pkt", cut.substr(0, cut.size() - 5));
    writeFile("in/readme.txt", "not a packet");
    mergeFromNetwork(0);
    // A line from another board also carries author@board in colour 08, while a local line ends
    // with its text.
    std::string bLine = prefix + "hello from B |08Bob@Board B";
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "local one\r\n" + bLine + "\r\n");
    EXPECT_EQ(readFile("VELTOR.ans"), "head\r\n" + prefix + "local one\r\n" + bLine + "\r\n");
    // SetUp makes only "in", so "bad" and "done" are made by the merge.
    EXPECT_EQ(filesIn("in"), (std::vector<std::string>{"bad", "done", "readme.txt"}));
    EXPECT_EQ(filesIn("in/done").size(), 2u);
    EXPECT_EQ(filesIn("in/bad"), std::vector<std::string>{"00000003.pkt"});
    std::string notes = ftnNotes();
    // Two packets were accepted but only one line was new, and the note counts lines.
    EXPECT_NE(notes.find("1 line from FSX_DAT"), std::string::npos) << notes;
    EXPECT_NE(notes.find("00000003.pkt"), std::string::npos) << notes;

    // A local store comes after it; the line of B stays once.
    storeAndPublish("local two");
    // The file name is new but serial 7 is not, so the message must be recognised by its content
    // even after a local store has rewritten the list.
    writeFile("in/00000004.pkt", packetFrom("21:1/102", "Bob", "hello from B", 7));
    mergeFromNetwork(0);
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "local one\r\n" + bLine + "\r\n" + prefix + "local two\r\n");
}

TEST_F(FtnWallTest, OwnPostsComingBackAndFloodsAreHeldBack) {
    ftnSettings.address = "21:1/101";
    ftnSettings.spool = path("spool");
    ftnSettings.incoming = "PKT " + path("in");
    // Settings hold text as read from the file, and ftnConfigure turns it into a number.
    ftnSettings.maxNew = "3";
    configure();
    storeAndPublish("mine");
    std::vector<std::string> posted = filesIn("spool");
    // Stops the test here, because posted[0] is read next.
    ASSERT_EQ(posted.size(), 1u);
    // The tosser sends the door's own post back, among a flood of others.
    writeFile("in/" + posted[0], readFile("spool/" + posted[0]));
    // Gives 1000000a.pkt to 1000000l.pkt, with serials 100 to 111 and hours 0 to 11. Names,
    // serials and times rise together, so "flood 11" is the newest by each of them.
    for (int i = 0; i < 12; ++i) {
        writeFile("in/1000000" + std::string(1, static_cast<char>('a' + i)) + ".pkt",
                  packetFrom("21:1/102", "Bob", "flood " + std::to_string(i), 100 + static_cast<std::uint32_t>(i), i));
    }
    mergeFromNetwork(0);
    std::string dat = readFile("VELTOR.dat");
    // The first and last place found are the same unless the word stands in the list twice.
    EXPECT_EQ(dat.find("mine"), dat.rfind("mine"));
    // With a limit of 3, the newest three of the twelve are 9, 10 and 11, so 8 is the first to be
    // left out.
    EXPECT_EQ(dat.find("flood 8"), std::string::npos);
    EXPECT_NE(dat.find("flood 11"), std::string::npos);
    EXPECT_NE(ftnNotes().find("passed over"), std::string::npos) << ftnNotes();
}

TEST_F(FtnWallTest, BadSettingsAreNamed) {
    struct Case {
        FtnSettings settings;
        const char* keyword;
    };
    // The fields are filled by position: address, spool, password, destination, area, incoming,
    // limit. A change in the order of FtnSettings would quietly move the values. The last four
    // cases have no address, so those settings are checked without one.
    const Case cases[] = {
        {{"21:x", "s", "", "", "", "", ""}, "FTNADDRESS"},
        {{"21:1/101", "", "", "", "", "", ""}, "FTNSPOOL"},
        {{"21:1/101", "s", "123456789", "", "", "", ""}, "FTNPASSWORD"},
        {{"21:1/101", "s", "", "1/100", "", "", ""}, "FTNDEST"},
        {{"", "", "", "", "", "SQUISH /x", ""}, "FTNINCOMING"},
        {{"", "", "", "", "", "JAM", ""}, "FTNINCOMING"},
        {{"", "", "", "", "", "", "0"}, "FTNMAXNEW"},
        {{"", "", "", "", "FSX DAT", "", ""}, "FTNAREA"},
    };
    for (const Case& c : cases) {
        ftnSettings = c.settings;
        std::string error;
        EXPECT_FALSE(ftnConfigure(error)) << c.keyword;
        EXPECT_NE(error.find(c.keyword), std::string::npos) << error;
    }
}

// The file mixes what a reader must cope with: a keyword of another part, a commented-out address,
// small letters, and extra spaces around a value.
TEST_F(FtnWallTest, SettingsReadAloneTakeLongPaths) {
    std::string deep = path("a directory with a name long enough to pass the eighty characters of a rest");
    writeFile("VELTOR.CFG", "BBSNAME Board A\r\n; FTNADDRESS 1:1/1\r\nftnaddress 21:1/101.2\r\nFTNSPOOL " + deep +
                                "\r\nFTNINCOMING   pkt   " + deep + "/in  \r\nFTNMAXNEW 7\r\n");
    std::string error;
    ASSERT_TRUE(ftnReadSettings("VELTOR.CFG", error)) << error;
    // Checks the test itself: with a shorter path the length would prove nothing.
    EXPECT_GT(deep.size(), 80u);
    EXPECT_EQ(ftnConfig.spool, deep);
    EXPECT_EQ(ftnConfig.incoming, FtnIncomingKind::pkt);
    EXPECT_EQ(ftnConfig.incomingPath, deep + "/in");
    EXPECT_EQ(ftnAddressText(ftnConfig.address), "21:1/101.2");
    // The default destination is the address without its point, so 21:1/101.2 posts to 21:1/101.
    EXPECT_EQ(ftnAddressText(ftnConfig.dest), "21:1/101");
    EXPECT_EQ(ftnConfig.maxNew, 7u);
    writeFile("VELTOR.CFG", "FTNADDRESS nowhere\r\n");
    EXPECT_FALSE(ftnReadSettings("VELTOR.CFG", error));
}

// A JAM base of one oneliner, as a tosser writes it.
void writeJamBase(const std::string& base) {
    // JAM numbers are stored low byte first: 5 becomes 05 00 00 00 on any host.
    auto le32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // A JAM subfield is a two-byte id, two zero bytes, a four-byte length and the data, so "Cy"
    // takes 8 + 2 = 10 bytes.
    auto sub = [&](std::uint16_t id, const std::string& d) {
        return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 0, 0} +
               le32(static_cast<std::uint32_t>(d.size())) + d;
    };
    // The length 4 is given because a string made from the bare literal would stop at the NUL.
    // Signature and five numbers take 24 bytes, and the resize fills the fixed header up to 1024.
    std::string jhr = std::string("JAM\0", 4) + le32(5) + le32(1) + le32(1) + le32(0xFFFFFFFF) + le32(1);
    jhr.resize(1024, '\0');
    std::string text = "Author: Cy\rSource: Board C\rOneliner: from the base\r";
    // The ids are those of the JAM format: 2 sender, 3 receiver, 6 subject, 4 MSGID.
    std::string subs = sub(2, "Cy") + sub(3, "IBBS1LINE") + sub(6, "InterBBS Oneliner") + sub(4, "21:1/103 00000001");
    // The message header is 12 bytes here, 24 from the loop and 40 from the ten numbers after it,
    // 76 in all. The subfields must follow directly, in the length stated here.
    std::string h = std::string("JAM\0", 4) + std::string{1, 0, 0, 0} + le32(static_cast<std::uint32_t>(subs.size()));
    for (int i = 0; i < 6; ++i) h += le32(0);
    h += le32(1000) + le32(0) + le32(0) + le32(1) + le32(0x01000000) + le32(0) + le32(0) +
         le32(static_cast<std::uint32_t>(text.size())) + le32(0xFFFFFFFF) + le32(0);
    // The index entry holds the offset of the message header. It must be taken before the header
    // is appended, while jhr.size() is still 1024.
    std::string jdx = le32(0) + le32(static_cast<std::uint32_t>(jhr.size()));
    jhr += h + subs;
    auto put = [](const std::string& name, const std::string& bytes) {
        FILE* f = fopen(name.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    };
    put(base + ".jhr", jhr);
    put(base + ".jdx", jdx);
    put(base + ".jdt", text);
    put(base + ".jlr", "");
}

TEST_F(FtnWallTest, JamBaseReadUnderItsLock) {
    writeJamBase(path("fsx_dat"));
    ftnSettings.incoming = "JAM " + path("fsx_dat");
    configure();
    // A tosser holds the base: the merge waits its time and leaves it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The lock needs a second process, because fcntl locks never conflict within the process that
    // owns them.
    pid_t tosser = fork();
    if (tosser == 0) {
        int fd = open(path("fsx_dat.jhr").c_str(), O_RDWR);
        struct flock range{};
        // The struct is zeroed, so the range starts at offset 0 and covers the first byte of the
        // .jhr file.
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_len = 1;
        fcntl(fd, F_SETLK, &range);
        (void)!write(ready[1], "x", 1);
        // Keeps the child alive, since its lock ends when it exits.
        pause();
        _exit(0);
    }
    char c;
    // Blocks until the child has asked for its lock, so the merge can't run before that.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    mergeFromNetwork(300);
    kill(tosser, SIGKILL);
    // The kill ends the lock, and waiting makes sure the child is gone before the base is read
    // again.
    waitpid(tosser, nullptr, 0);
    EXPECT_EQ(readFile("VELTOR.dat"), "");
    EXPECT_NE(ftnNotes().find("busy"), std::string::npos) << ftnNotes();

    std::string before = readFile("fsx_dat.jhr");
    configure();
    mergeFromNetwork(300);
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "from the base |08Cy@Board C\r\n");
    // Never written: the base is as the tosser left it.
    EXPECT_EQ(readFile("fsx_dat.jhr"), before);
    // The message is still in the base, so a repeated merge must know it as already taken.
    mergeFromNetwork(300);
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "from the base |08Cy@Board C\r\n");
}

}  // namespace
