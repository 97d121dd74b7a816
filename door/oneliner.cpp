#include "door/oneliner.h"

#include <string>

#include "door/credit.h"
#include "door/ftn.h"
#include "door/listfiles.h"
#include "door/pipecodes.h"
#include "door/store.h"
#include "door/wallsettings.h"
#include "kit/config/config.h"
#include "kit/core/utctime.h"
#include "kit/core/door.h"
#include "kit/screen/video.h"
#include "platform/dos.h"
#include "platform/system.h"

namespace {

std::string withFtnNotes(std::string_view reason) {
    std::string notes = ftnNotes();
    return notes.empty() ? std::string(reason) : std::string(reason) + "; " + notes;
}

// Each takes its own keywords and leaves the others alone.
void doorKeywords() {
    doorConfigKeyword();
    wallConfigKeyword();
}

[[noreturn]] void goodbye() {
    // A log that could not be written never stops a store; the BBS's log
    // hears of it once, in the end line.
    if (wallLogFailed) {
        doorSetEndReason(doorEndReason() + "; VELTOR.log not written: " + runErrorText(wallLogError));
    }
    writeLine("");
    writeLine("");
    pipeWrite("|15B|09ack to " + doorInfo.bbsName.str() + "...");
    dosDelay(1000);
    halt(0);
}

}  // namespace

void onelinerMain() {
    kitInit();
    listFilesInit();

    if (!fileExists("RENEGADE.DAT")) {
        writeLocalLine("RENEGADE.DAT not found!");
        halt(0);
    }

    // The door's own keywords (the bulletin's style, the wall's limits and
    // exports) come to it from the kit's reading of the file.
    wallSettingsInit();
    wallLogInit();
    configExtensionHandler = doorKeywords;
    doorStart("VELTOR.CFG");
    doorTitle = "Veltor's 1.0";

    readDoorDir();
    std::string ftnError;
    if (!ftnConfigure(ftnError)) {
        configError(ftnError);
        halt(0);
    }
    chooseHeader();
    // A tosser that holds its base longer is not waited for: the lines come
    // with the next call.
    mergeFromNetwork(3000);
    readList();

    clearScreen();
    displayFile(headerFileName());
    writeLine("");

    pipeWriteLine(creditLine());
    writeLine("");
    writeLine("");

    // A caller the limits already hold back is told so before typing a
    // line in vain; the store checks again under the lock.
    WallRefusal early;
    if (wallSettings.postGapSeconds > 0 || wallSettings.postsPerDay > 0)
        early = wallCheckLimits("", wallCallerName(), utcNow(), {}, wallLogRead(), wallSettings, {});
    if (!early.reason.empty()) {
        wallLogRefusal(early.reason);
        pipeWriteLine(early.message);
        doorSetEndReason(withFtnNotes("refused a oneliner (" + early.reason + ")"));
        goodbye();
    }

    pipeWriteLine("|07E|15nter |07y|15our |07o|15neliner |07n|15ow|07!");
    writeLine("");
    // The syntax itself goes out plain, so the caller sees "|XX" and "|09".
    pipeWrite("|15Y|07ou can use the pipe color system with ");
    writeLine("|XX where XX is");
    writeLine("a number from 00 to 15. Ex: |09 = Blue.");
    writeLine("");
    pipeWriteLine("|07P|15ress |08[|07Enter|08] |15to abort and return to BBS.");
    writeLine("");
    pipeWrite("|08\xFE |07");

    String typed;
    lineInput(typed, onelinerMaxLength, false);
    newOneliner = typed.view();

    if (newOneliner.empty()) {
        pipeWriteLine("|04A|12borted|04!");
        doorSetEndReason(withFtnNotes("aborted"));
    } else {
        WallRefusal refusal = storeAndPublish(newOneliner);
        if (!refusal.reason.empty()) {
            writeLine("");
            pipeWriteLine(refusal.message);
            doorSetEndReason(withFtnNotes("refused a oneliner (" + refusal.reason + ")"));
        } else {
            doorSetEndReason(withFtnNotes("stored a oneliner"));
        }
    }
    goodbye();
}
