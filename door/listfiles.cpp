#include "door/listfiles.h"

#include <string>

#include "platform/controlchars.h"
#include "platform/dos.h"
#include "platform/system.h"

String doorDir;
String headerExt;
String onelinerLines[listReadLimit];
int onelinerCount = 0;
ShortString<onelinerMaxLength> newOneliner;

namespace {

std::string joined(std::string_view a, std::string_view b) {
    std::string s(a);
    s += b;
    return s;
}

// The list file's bytes as appending would find them: up to a Ctrl-Z (the
// end of a DOS text file) or the end of the data.
std::string listFileBytes(std::string_view name) {
    TextFile file;
    textReset(file, name);
    std::string bytes;
    while (!textEof(file)) {
        char c = textReadChar(file);
        if (c == ctrlZ && textEof(file)) break;
        bytes += c;
    }
    textClose(file);
    return bytes;
}

}  // namespace

void listFilesInit() {
    doorDir.clear();
    headerExt.clear();
    for (auto& line : onelinerLines) line.clear();
    onelinerCount = 0;
    newOneliner.clear();
}

bool fileExists(std::string_view name) {
    if (name.empty()) return false;
    RecordFile file;
    if (recordTryReset(file, name, 128) != 0) return false;
    recordClose(file);
    return true;
}

String listFileName() { return joined(doorDir, "VELTOR.dat"); }
String bulletinFileName() { return joined(doorDir, "VELTOR.ans"); }
String headerFileName() { return joined(joined(doorDir, "VELTOR."), headerExt); }

void readDoorDir() {
    unsigned char record[renegadeRecordSize];
    RecordFile file;
    recordReset(file, "renegade.dat", renegadeRecordSize);
    recordRead(file, record);
    recordClose(file);
    std::size_t length = record[renegadeDirLengthAt];
    doorDir = std::string_view(reinterpret_cast<const char*>(record) + renegadeDirLengthAt + 1, length);
}

void chooseHeader() {
    if (paramCount() >= 1) {
        headerExt = paramStr(1);
        return;
    }
    std::uint8_t headerCount = 0;
    SearchRec rec;
    for (bool found = findFirst(joined(doorDir, "VELTOR.?"), faArchive, rec); found; found = findNext(rec))
        ++headerCount;
    randomize();
    std::uint32_t r = random(headerCount);
    headerExt = std::to_string(r + 1);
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

void storeOneliner(std::string_view text, int count) {
    String name = listFileName();
    std::string newLine = joined(listPrefix, text);
    if (count == listLimit) {
        TextFile file;
        textReplace(file, name);
        for (int i = 1; i < listLimit; ++i) textWriteLine(file, onelinerLines[i]);
        textWriteLine(file, newLine);
        textClose(file);
        return;
    }
    // Appending: the new line goes right after what the file holds, on the
    // same line when its last line has no line end.
    std::string bytes = listFileBytes(name);
    TextFile file;
    textReplace(file, name);
    textWrite(file, bytes);
    textWriteLine(file, newLine);
    textClose(file);
}

void rebuildBulletin(std::string_view bulletinName) {
    TextFile header;
    textReset(header, headerFileName());
    TextFile bulletin;
    textReplace(bulletin, bulletinName);
    while (!textEof(header)) textWriteLine(bulletin, textReadLine(header));
    textClose(header);

    TextFile list;
    textReset(list, listFileName());
    while (!textEof(list)) textWriteLine(bulletin, textReadLine(list));
    textClose(list);
    textClose(bulletin);
}

void storeAndPublish(std::string_view text) {
    FileLock lock;
    fileLockExclusive(lock, listFileName());
    int count = readList();
    storeOneliner(text, count);
    rebuildBulletin(bulletinFileName());
    fileUnlock(lock);
}
