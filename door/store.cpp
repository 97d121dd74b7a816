#include "door/store.h"

#include "door/listfiles.h"
#include "kit/core/door.h"
#include "kit/core/utctime.h"
#include "platform/dos.h"

namespace {

// The caller as the log names them: the drop file's name, or on a local
// call the sysop at the keyboard.
std::string callerName() {
    std::string first(doorInfo.userFirstName.view());
    std::string last(doorInfo.userLastName.view());
    return last.empty() ? first : first + " " + last;
}

}  // namespace

void wallRebuild(const std::function<void(WallChange&)>& change) {
    // The lock is on the directory of the files, which stays while they are
    // replaced: a lock on the list itself would let the next node in on the
    // new list while this one still writes the bulletin.
    FileLock lock;
    fileLockExclusive(lock, doorDir.empty() ? std::string_view(".") : doorDir.view());
    // Under the lock no other store is under way: a replacement left beside
    // either file was a store that was killed.
    textRemoveStaleReplacements(listFileName());
    textRemoveStaleReplacements(bulletinFileName());

    WallChange edit;
    constexpr auto keep = static_cast<std::size_t>(listLimit);
    edit.lines = readListLines(keep);
    change(edit);
    if (edit.rewrite) {
        if (edit.lines.size() > keep)
            edit.lines.erase(edit.lines.begin(), edit.lines.end() - static_cast<std::ptrdiff_t>(keep));
        writeListLines(edit.lines);
        rebuildBulletin(bulletinFileName());
    }
    wallLogAppend(edit.log);
    fileUnlock(lock);
}

void storeAndPublish(std::string_view text) {
    wallRebuild([text](WallChange& change) {
        std::string line(listPrefix);
        line += text;
        change.lines.push_back(line);
        WallLogEntry entry;
        entry.time = utcNow();
        entry.event = "post";
        entry.node = doorInfo.nodeNumber;
        entry.name = callerName();
        entry.bbs = doorInfo.bbsName.view();
        entry.line = line;
        change.log.push_back(std::move(entry));
    });
}
