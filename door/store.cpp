#include "door/store.h"

#include "door/ftn.h"
#include "door/listfiles.h"
#include "door/wallpage.h"
#include "door/wallsettings.h"
#include "kit/core/door.h"
#include "kit/core/utctime.h"
#include "platform/dos.h"

std::string wallCallerName() {
    std::string first(doorInfo.userFirstName.view());
    std::string last(doorInfo.userLastName.view());
    return last.empty() ? first : first + " " + last;
}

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
    if (edit.rewrite) {
        wallExport(edit.lines);
        if (edit.afterWrite) edit.afterWrite(edit.lines);
    }
    fileUnlock(lock);
}

namespace {

// What the log says of this call's caller, now.
WallLogEntry callerEntry(std::string_view event) {
    WallLogEntry entry;
    entry.time = utcNow();
    entry.event = event;
    entry.node = doorInfo.nodeNumber;
    entry.name = wallCallerName();
    entry.bbs = doorInfo.bbsName.view();
    return entry;
}

}  // namespace

void wallLogRefusal(std::string_view reason) {
    wallRebuild([reason](WallChange& change) {
        change.rewrite = false;
        WallLogEntry entry = callerEntry("refused");
        entry.reason = reason;
        change.log.push_back(std::move(entry));
    });
}

WallRefusal storeAndPublish(std::string_view text) {
    WallRefusal refusal;
    std::vector<std::string> blockWords = wallReadBlockWords(wallSettings.blockWordsFile);
    wallRebuild([&](WallChange& change) {
        std::string line(listPrefix);
        line += text;
        WallLogEntry entry = callerEntry("post");
        entry.alias = doorInfo.userAlias.view();
        entry.line = line;
        bool limited = wallSettings.postGapSeconds > 0 || wallSettings.postsPerDay > 0;
        refusal = wallCheckLimits(line, entry.name, entry.time, change.lines, limited ? wallLogRead() : std::vector<WallLogEntry>{},
                                  wallSettings, blockWords);
        if (!refusal.reason.empty()) {
            change.rewrite = false;
            entry.event = "refused";
            entry.reason = refusal.reason;
        } else {
            change.lines.push_back(line);
            if (ftnConfig.posting || ftnConfig.incoming != FtnIncomingKind::none) {
                // The network knows the caller by the alias, where the drop file gives one.
                std::string author = entry.alias.empty() ? entry.name : entry.alias;
                std::string board(doorInfo.bbsName.view());
                change.afterWrite = [text, author, board](const std::vector<std::string>& written) {
                    ftnAfterStore(written, text, author, board);
                };
            }
        }
        change.log.push_back(std::move(entry));
    });
    return refusal;
}

void mergeFromNetwork(int lockWaitMs) {
    if (ftnConfig.incoming == FtnIncomingKind::none) return;
    wallRebuild([lockWaitMs](WallChange& change) { change.rewrite = ftnMerge(change.lines, lockWaitMs); });
}
