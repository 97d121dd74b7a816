#include "door/listfiles.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "door/ftn.h"
#include "door/pipecodes.h"
#include "kit/config/cmdline.h"
#include "kit/config/config.h"
#include "kit/core/doorinfo.h"
#include "platform/dos.h"
#include "platform/dosfind.h"
#include "platform/system.h"

String headerExt;
String onelinerLines[listReadLimit];
int onelinerCount = 0;
ShortString<onelinerMaxLength> newOneliner;
BulletinStyle bulletinStyle = BulletinStyle::pipe;

namespace {

std::string joined(std::string_view a, std::string_view b) {
    std::string s(a);
    s += b;
    return s;
}

// A text file's lines as they stand, however long: a CR ends a line (an LF
// right after it belongs to that line end), so does a lone LF (a list edited
// on Linux; the door never stores an LF inside a line), a Ctrl-Z ends the
// file, and a last line without an end is a line too. Only
// the last `keep` lines are held, so a list of any length costs no more
// than those.
std::deque<std::string> lastLines(std::string_view name, std::size_t keep) {
    TextFile file;
    textReset(file, name);
    std::deque<std::string> lines;
    std::string line;
    bool afterCr = false;
    char block[8192];
    while (std::size_t n = textReadBlock(file, block, sizeof block)) {
        for (std::size_t i = 0; i < n; ++i) {
            char c = block[i];
            if (afterCr) {
                afterCr = false;
                if (c == '\n') continue;
            }
            if (c != '\r' && c != '\n') {
                line += c;
                continue;
            }
            afterCr = c == '\r';
            lines.push_back(std::move(line));
            line.clear();
            if (lines.size() > keep) lines.pop_front();
        }
    }
    textClose(file);
    if (!line.empty()) {
        lines.push_back(std::move(line));
        if (lines.size() > keep) lines.pop_front();
    }
    return lines;
}

// Copies the bytes of a text file open for reading, up to its Ctrl-Z, and
// ends them with CR LF when they do not end so, so that what follows starts
// a line of its own.
void copyText(TextFile& from, TextFile& to) {
    std::string tail;   // the last two bytes copied
    char block[8192];
    while (std::size_t n = textReadBlock(from, block, sizeof block)) {
        textWrite(to, std::string_view(block, n));
        tail.append(block + (n > 2 ? n - 2 : 0), std::min<std::size_t>(n, 2));
        if (tail.size() > 2) tail.erase(0, tail.size() - 2);
    }
    if (!tail.empty() && tail != "\r\n") textWrite(to, "\r\n");
}

// The names "VELTOR.?" matches, as the DOS search finds them: the header
// screens a draw chooses from.
std::uint8_t headerCount() {
    std::uint8_t count = 0;
    SearchRec rec;
    for (bool found = findFirst(joined(doorDir, "VELTOR.?"), faArchive, rec); found; found = findNext(rec)) ++count;
    return count;
}

// Copies the list's lines with their pipe codes as ANSI colours, each line
// ended by CR LF (the lines as lastLines reads them).
void copyListAsAnsi(std::string_view listName, TextFile& to) {
    for (const std::string& line : lastLines(listName, static_cast<std::size_t>(-1)))
        textWriteLine(to, pipeCodesToAnsi(line));
}

}  // namespace

void listFilesInit() {
    ftnInit();
    doorDir.clear();
    headerExt.clear();
    for (auto& line : onelinerLines) line.clear();
    onelinerCount = 0;
    newOneliner.clear();
    bulletinStyle = BulletinStyle::pipe;
}

void doorConfigKeyword() {
    if (extraKeyword.view() != "BULLETIN") return;
    if (extraArgument.view() == "PIPE") bulletinStyle = BulletinStyle::pipe;
    else if (extraArgument.view() == "ANSI") bulletinStyle = BulletinStyle::ansi;
    else invalidParameter();
}

bool fileExists(std::string_view name) {
    if (name.empty()) return false;
    RecordFile file;
    if (recordTryReset(file, name, 128, FileAccess::readOnly) != 0) return false;
    recordClose(file);
    return true;
}

String listFileName() { return joined(doorDir, "VELTOR.dat"); }
String bulletinFileName() { return joined(doorDir, "VELTOR.ans"); }
String headerFileName() { return joined(joined(doorDir, "VELTOR."), headerExt); }

void readDoorDir() {
    unsigned char record[renegadeRecordSize];
    RecordFile file;
    recordReset(file, "renegade.dat", renegadeRecordSize, FileAccess::readOnly);
    recordRead(file, record);
    recordClose(file);
    std::size_t length = record[renegadeDirLengthAt];
    doorDir = std::string_view(reinterpret_cast<const char*>(record) + renegadeDirLengthAt + 1, length);
}

void chooseHeader() {
    // The BBS's switches may come first ("/P" and "/N" alone): a switch is
    // never the header's extension.
    if (paramCount() >= 1 && !isSwitch(paramStr(1))) {
        headerExt = paramStr(1);
        return;
    }
    randomize();
    std::uint32_t r = random(headerCount());
    headerExt = std::to_string(r + 1);
}

void chooseHeaderOfBulletin() {
    std::uint8_t count = headerCount();
    TextFile bulletin;
    if (textTryReset(bulletin, bulletinFileName()) == 0) {
        std::string start;
        char block[8192];
        while (std::size_t n = textReadBlock(bulletin, block, sizeof block)) {
            start.append(block, n);
            if (start.size() > 1024 * 1024) break;
        }
        textClose(bulletin);
        for (int n = 1; n <= count; ++n) {
            TextFile header;
            if (textTryReset(header, joined(joined(doorDir, "VELTOR."), std::to_string(n))) != 0) continue;
            std::string bytes;
            while (std::size_t got = textReadBlock(header, block, sizeof block)) bytes.append(block, got);
            textClose(header);
            // As the bulletin holds it: ended with a line end.
            if (!bytes.empty() && !bytes.ends_with("\r\n")) bytes += "\r\n";
            if (start.starts_with(bytes)) {
                headerExt = std::to_string(n);
                return;
            }
        }
    }
    randomize();
    headerExt = std::to_string(random(count) + 1);
}

int readList() {
    TextFile file;
    textReset(file, listFileName());
    int count = 0;
    while (count < listReadLimit && !textEof(file)) onelinerLines[count++] = textReadLine(file);
    textClose(file);
    onelinerCount = count;
    return count;
}

std::vector<std::string> readListLines(std::size_t keep) {
    std::deque<std::string> kept = lastLines(listFileName(), keep);
    return {std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end())};
}

void writeListLines(const std::vector<std::string>& lines) {
    TextFile file;
    textReplace(file, listFileName());
    for (const std::string& line : lines) textWriteLine(file, line);
    textClose(file);
}

void storeOneliner(std::string_view text) {
    std::vector<std::string> lines = readListLines(listLimit - 1);
    lines.push_back(joined(listPrefix, text));
    writeListLines(lines);
}

void rebuildBulletin(std::string_view bulletinName) {
    // The header is opened first: a missing one leaves the old bulletin.
    TextFile header;
    textReset(header, headerFileName());
    TextFile bulletin;
    textReplace(bulletin, bulletinName);
    copyText(header, bulletin);
    textClose(header);

    if (bulletinStyle == BulletinStyle::ansi) {
        copyListAsAnsi(listFileName(), bulletin);
    } else {
        TextFile list;
        textReset(list, listFileName());
        copyText(list, bulletin);
        textClose(list);
    }
    textClose(bulletin);
}
