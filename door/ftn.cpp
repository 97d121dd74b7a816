#include "door/ftn.h"

#include <algorithm>

#include "door/asciitext.h"
#include "door/doorfiles.h"
#include "door/ftnjam.h"
#include "door/ftnmessage.h"
#include "door/ftnstate.h"
#include "door/ftnstored.h"
#include "door/ftntext.h"
#include "kit/config/config.h"
#include "kit/config/textlines.h"
#include "platform/dos.h"

FtnConfig ftnConfig;

namespace {

constexpr std::string_view programId = "Veltor's 1.0";
constexpr std::size_t wallWidth = 79;            // columns of a bulletin line, the last one left free
constexpr std::size_t scanLimit = 1000;          // newest messages looked at per merge
constexpr std::size_t packetLimit = 1 << 20;     // a packet to the door holds a few oneliners
constexpr std::size_t storedLimit = 190 + 65536;
constexpr std::size_t namedLimit = 3;            // bad messages named one by one
constexpr std::size_t packetsPerMerge = 200;     // the rest wait for the next merge

std::vector<std::string> notes;
std::vector<std::string> badNames;
std::size_t badCount = 0;

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string s(dir);
    if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
    s += name;
    return s;
}

std::string stateFileName() { return doorDir.str() + "VELTOR.ftn"; }

// The state file's text as read, so that a merge with nothing new leaves
// the file alone.
std::string stateAsRead;

FtnState readState() {
    stateAsRead.clear();
    TextFile file;
    if (textTryReset(file, stateFileName()) != 0) return {};
    char block[8192];
    while (std::size_t n = textReadBlock(file, block, sizeof block)) stateAsRead.append(block, n);
    textClose(file);
    return ftnParseState(stateAsRead);
}

void writeState(const FtnState& state) {
    if (ftnStateText(state) == stateAsRead) return;
    textRemoveStaleReplacements(stateFileName());
    TextFile file;
    textReplace(file, stateFileName());
    textWrite(file, ftnStateText(state));
    textClose(file);
}

std::string plural(std::size_t n, std::string_view one) {
    return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

void noteBad(std::string_view name, std::string_view why) {
    ++badCount;
    if (badNames.size() < namedLimit) badNames.push_back(std::string(name) + " (" + std::string(why) + ")");
}

// What the readers found, before anything is taken.
struct Found {
    std::vector<FtnMessage> messages;
};

void readJam(FtnState& state, Found& found, int lockWaitMs) {
    const std::string& base = ftnConfig.incomingPath;
    std::uint64_t indexSize = 0;
    if (fileTrySize(base + ".jdx", indexSize) != 0) {
        notes.push_back("no JAM base " + base);
        return;
    }
    ByteLock lock;
    if (fileTryLockFirstByte(lock, base + ".jhr", lockWaitMs) != 0) {
        notes.push_back("JAM base " + base + " busy, read next time");
        return;
    }
    // The size again under the lock: the tosser may have added meanwhile.
    fileTrySize(base + ".jdx", indexSize);
    JamFiles files;
    files.header = [&lock](std::uint64_t offset, std::size_t length, std::string& bytes) {
        return byteLockReadAt(lock, offset, length, bytes) == 0;
    };
    files.index = [&base](std::uint64_t offset, std::size_t length, std::string& bytes) {
        return fileTryReadAt(base + ".jdx", offset, length, bytes) == 0;
    };
    files.text = [&base](std::uint64_t offset, std::size_t length, std::string& bytes) {
        return fileTryReadAt(base + ".jdt", offset, length, bytes) == 0;
    };
    files.indexSize = indexSize;
    JamScan scan;
    std::string why;
    bool sound = jamScan(files, state.jamCreated, state.jamLast, scanLimit, scan, why);
    byteUnlock(lock);
    if (!sound) {
        noteBad(base, why);
        return;
    }
    for (const std::string& bad : scan.bad) {
        std::size_t colon = bad.find(": ");
        noteBad(ftnConfig.area + " " + bad.substr(0, colon), colon == std::string::npos ? "" : bad.substr(colon + 2));
    }
    state.jamCreated = scan.created;
    state.jamLast = scan.lastNumber;
    for (FtnMessage& m : scan.messages) m.where = ftnConfig.area + " " + m.where;
    found.messages = std::move(scan.messages);
}

void readMsgDir(FtnState& state, Found& found) {
    std::vector<std::string> names;
    if (dirTryList(ftnConfig.incomingPath, names) != 0) {
        notes.push_back("no directory " + ftnConfig.incomingPath);
        return;
    }
    std::vector<std::pair<unsigned long, std::string>> numbered;
    unsigned long highest = 0;
    for (const std::string& name : names) {
        unsigned long n = ftnStoredMessageNumber(name);
        if (n == 0) continue;
        highest = std::max(highest, n);
        numbered.emplace_back(n, name);
    }
    // Fewer than before: the area was renumbered; what was merged is known
    // by its MSGID.
    unsigned long after = highest < state.msgLast ? 0 : state.msgLast;
    std::sort(numbered.begin(), numbered.end());
    std::erase_if(numbered, [after](const auto& entry) { return entry.first <= after; });
    if (numbered.size() > scanLimit) numbered.erase(numbered.begin(), numbered.end() - scanLimit);
    for (const auto& [number, name] : numbered) {
        std::string bytes, why;
        FtnMessage m;
        if (fileTryReadAt(joinPath(ftnConfig.incomingPath, name), 0, storedLimit, bytes) != 0) {
            noteBad(name, "cannot be read");
            continue;
        }
        if (!ftnParseStoredMessage(bytes, m, why)) {
            noteBad(name, why);
            continue;
        }
        m.where = name;
        found.messages.push_back(std::move(m));
    }
    state.msgLast = highest;
}

void readPackets(Found& found) {
    std::vector<std::string> names;
    if (dirTryList(ftnConfig.incomingPath, names) != 0) {
        notes.push_back("no directory " + ftnConfig.incomingPath);
        return;
    }
    std::erase_if(names, [](const std::string& name) { return !asciiEndsIgnoringCase(name, ".pkt") || name.size() <= 4; });
    if (names.size() > packetsPerMerge) {
        notes.push_back(plural(names.size() - packetsPerMerge, "packet") + " left for the next merge");
        names.resize(packetsPerMerge);
    }
    for (const std::string& name : names) {
        std::string path = joinPath(ftnConfig.incomingPath, name);
        std::string bytes, why;
        std::uint64_t size = 0;
        FtnPacket packet;
        bool sound = fileTrySize(path, size) == 0 && size <= packetLimit &&
                     fileTryReadAt(path, 0, packetLimit, bytes) == 0;
        if (!sound) why = size > packetLimit ? "too large" : "cannot be read";
        else sound = ftnParsePacket(bytes, packet, why);
        // Read once: a sound packet goes to "done", a bad one to "bad", for
        // the sysop to look at.
        if (fileTryMoveInto(path, joinPath(ftnConfig.incomingPath, sound ? "done" : "bad")) != 0) {
            notes.push_back(name + " could not be moved aside");
        }
        if (!sound) {
            noteBad(name, why);
            continue;
        }
        for (FtnMessage& m : packet.messages) {
            m.where = name + " " + m.where;
            found.messages.push_back(std::move(m));
        }
    }
}

// A post of this board's own, come back through the network.
bool isOwn(const FtnState& state, const FtnMessage& m, const FtnNetLine& line) {
    if (ftnRemembers(state.own, line.msgid)) return true;
    if (!ftnConfig.posting) return false;
    std::string pid;
    std::string own = ftnAddressText(ftnConfig.address) + " ";
    return line.msgid.compare(0, own.size(), own) == 0 && ftnKludge(m, "PID", pid) && pid == programId;
}

}  // namespace

void ftnInit() {
    ftnConfig = FtnConfig{};
    notes.clear();
    badNames.clear();
    badCount = 0;
}

bool ftnConfigure(std::string& error) {
    ftnInit();
    const FtnSettings& s = ftnSettings;
    FtnConfig c;
    c.area = s.area.empty() ? std::string(ftnDefaultArea) : s.area;
    if (c.area.find_first_of(" \t") != std::string::npos || c.area.size() > 60) {
        error = "FTNAREA " + c.area + ": not an area tag";
        return false;
    }
    if (!s.address.empty()) {
        if (!ftnParseAddress(s.address, c.address)) {
            error = "FTNADDRESS " + s.address + ": not an FTN address (zone:net/node or zone:net/node.point)";
            return false;
        }
        if (s.spool.empty()) {
            error = "FTNADDRESS needs FTNSPOOL, the directory the tosser tosses";
            return false;
        }
        c.dest = c.address;
        c.dest.point = 0;
        if (!s.dest.empty() && !ftnParseAddress(s.dest, c.dest)) {
            error = "FTNDEST " + s.dest + ": not an FTN address";
            return false;
        }
        if (s.password.size() > 8) {
            error = "FTNPASSWORD: at most 8 characters";
            return false;
        }
        c.posting = true;
        c.spool = s.spool;
        c.password = s.password;
    }
    if (!s.incoming.empty()) {
        std::string_view v = s.incoming;
        std::size_t space = v.find(' ');
        std::string kind(v.substr(0, space));
        std::string_view path = space == std::string_view::npos ? std::string_view() : v.substr(space + 1);
        while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
        if (asciiSameIgnoringCase(kind, "JAM")) c.incoming = FtnIncomingKind::jam;
        else if (asciiSameIgnoringCase(kind, "MSG")) c.incoming = FtnIncomingKind::msg;
        else if (asciiSameIgnoringCase(kind, "PKT")) c.incoming = FtnIncomingKind::pkt;
        if (c.incoming == FtnIncomingKind::none || path.empty()) {
            error = "FTNINCOMING " + s.incoming + ": give JAM <base>, MSG <directory> or PKT <directory>";
            return false;
        }
        c.incomingPath = std::string(path);
        // A base named with its extension is the base all the same.
        if (c.incoming == FtnIncomingKind::jam && asciiEndsIgnoringCase(c.incomingPath, ".jhr")) {
            c.incomingPath.resize(c.incomingPath.size() - 4);
        }
    }
    if (!s.maxNew.empty()) {
        std::size_t n = 0;
        bool digits = s.maxNew.size() <= 6;
        for (char ch : s.maxNew) {
            if (ch < '0' || ch > '9') digits = false;
            else n = n * 10 + static_cast<std::size_t>(ch - '0');
        }
        if (!digits || n == 0) {
            error = "FTNMAXNEW " + s.maxNew + ": a number of lines, 1 or more";
            return false;
        }
        c.maxNew = n;
    }
    ftnConfig = c;
    return true;
}

bool ftnReadSettings(std::string_view configName, std::string& error) {
    ftnSettings = FtnSettings{};
    LineFile file;
    if (lineFileOpen(file, configName) == 0) {
        while (!file.ended) configFtnKeyword(lineFileRead(file).view());
        lineFileClose(file);
    }
    return ftnConfigure(error);
}

std::string ftnNotes() {
    std::vector<std::string> all = notes;
    if (badCount > 0) {
        std::string s = "skipped ";
        for (std::size_t i = 0; i < badNames.size(); ++i) s += (i ? ", " : "") + badNames[i];
        if (badCount > badNames.size()) s += " and " + std::to_string(badCount - badNames.size()) + " more";
        all.push_back(s);
    }
    std::string out;
    for (const std::string& n : all) out += (out.empty() ? "" : "; ") + n;
    return out;
}

std::string ftnListLine(const FtnNetLine& line) {
    return std::string(listPrefix) + ftnWallText(line, wallWidth - ftnVisibleWidth(listPrefix));
}

void ftnAfterStore(const std::vector<std::string>& lines, std::string_view stored, std::string_view author,
                   std::string_view board) {
    if (!ftnConfig.posting && ftnConfig.incoming == FtnIncomingKind::none) return;
    FtnState state = readState();
    std::int64_t now = dosUnixTime();
    if (ftnConfig.posting) {
        FtnPost post;
        post.from = ftnConfig.address;
        post.to = ftnConfig.dest;
        post.password = ftnConfig.password;
        post.area = ftnConfig.area;
        post.author = author.empty() ? "Sysop" : std::string(author);
        post.board = board.empty() ? "?" : std::string(board);
        post.text = std::string(stored);
        post.programId = programId;
        post.utcOffsetMinutes = dosUtcOffsetMinutes(now);
        DosDateTime local = dosLocalDateTime(now);
        post.when = {local.year, local.month, local.day, local.hour, local.minute, local.second};
        // Never the same MSGID twice, however fast posts follow: the time
        // in seconds, or one past the last one used.
        std::uint32_t serial = static_cast<std::uint32_t>(now);
        if (serial <= state.serial) serial = state.serial + 1;
        post.msgid = ftnMsgid(post.from, serial);
        std::string bytes = ftnPacketBytes(post);
        std::string created;
        auto nameFor = [serial](int attempt) {
            static const char digits[] = "0123456789abcdef";
            std::uint32_t v = serial + static_cast<std::uint32_t>(attempt) * 0x9E3779B1u;
            std::string name;
            for (int shift = 28; shift >= 0; shift -= 4) name += digits[(v >> shift) & 0xF];
            return name + ".pkt";
        };
        int error = fileTryCreateNew(ftnConfig.spool, nameFor, bytes, created);
        if (error != 0) {
            notes.push_back("post not sent: " + ftnConfig.spool + " not written (error " + std::to_string(error) + ")");
        } else {
            state.serial = serial;
            ftnRemember(state.own, post.msgid, ftnOwnKept);
        }
    }
    if (ftnConfig.incoming != FtnIncomingKind::none) {
        std::vector<std::string> before(lines.begin(), lines.end() - (lines.empty() ? 0 : 1));
        std::vector<FtnTimedLine> timed = ftnTimesOf(before, state.times);
        if (!lines.empty()) timed.push_back({now, lines.back()});
        state.times = std::move(timed);
    }
    writeState(state);
}

bool ftnMerge(std::vector<std::string>& lines, int lockWaitMs) {
    if (ftnConfig.incoming == FtnIncomingKind::none) return false;
    FtnState state = readState();
    Found found;
    switch (ftnConfig.incoming) {
    case FtnIncomingKind::jam: readJam(state, found, lockWaitMs); break;
    case FtnIncomingKind::msg: readMsgDir(state, found); break;
    case FtnIncomingKind::pkt: readPackets(found); break;
    case FtnIncomingKind::none: break;
    }

    std::int64_t now = dosUnixTime();
    std::vector<FtnNetLine> arriving;
    for (const FtnMessage& m : found.messages) {
        FtnNetLine line;
        std::string why;
        FtnVerdict verdict = ftnReadOneliner(m, now, line, why);
        if (verdict == FtnVerdict::other) continue;
        if (verdict == FtnVerdict::bad) {
            noteBad(m.where, why);
            continue;
        }
        // A packet may carry other areas; a base is the area.
        if (!line.area.empty() && !asciiSameIgnoringCase(line.area, ftnConfig.area)) continue;
        if (ftnConfig.incoming == FtnIncomingKind::pkt && line.area.empty()) continue;
        if (isOwn(state, m, line) || ftnRemembers(state.seen, line.msgid)) continue;
        bool twice = std::any_of(arriving.begin(), arriving.end(), [&](const FtnNetLine& a) { return a.msgid == line.msgid; });
        if (twice) continue;
        arriving.push_back(std::move(line));
    }
    for (const FtnNetLine& line : arriving) ftnRemember(state.seen, line.msgid, ftnSeenKept);
    std::size_t passedOver = 0;
    if (arriving.size() > ftnConfig.maxNew) {
        passedOver = arriving.size() - ftnConfig.maxNew;
        arriving.erase(arriving.begin(), arriving.end() - static_cast<std::ptrdiff_t>(ftnConfig.maxNew));
    }

    std::vector<FtnTimedLine> timed = ftnTimesOf(lines, state.times);
    std::vector<FtnTimedLine> incoming;
    for (const FtnNetLine& line : arriving) incoming.push_back({line.postedUtc, ftnListLine(line)});
    std::vector<FtnTimedLine> merged = ftnMergeLines(timed, incoming, static_cast<std::size_t>(listLimit));
    bool changed = !arriving.empty();
    if (changed) {
        lines.clear();
        for (const FtnTimedLine& l : merged) lines.push_back(l.line);
        notes.push_back(plural(arriving.size(), "line") + " from " + ftnConfig.area);
    }
    if (passedOver > 0) notes.push_back(plural(passedOver, "older line") + " passed over (FTNMAXNEW " + std::to_string(ftnConfig.maxNew) + ")");
    state.times = changed ? merged : timed;
    writeState(state);
    return changed;
}
