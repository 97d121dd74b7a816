#include "door/oneliner.h"

#include <string>

#include "door/credit.h"
#include "door/ftn.h"
#include "door/listfiles.h"
#include "door/pipecodes.h"
#include "kit/config/config.h"
#include "kit/core/door.h"
#include "kit/screen/video.h"
#include "platform/dos.h"
#include "platform/system.h"

namespace {

// The reason with what the FTN side has to say after it, both as the line
// reads alone and behind a signal.
struct ReasonWithNotes {
    std::string text, afterSignal;
};

ReasonWithNotes withFtnNotes(const EndReason& reason) {
    std::string notes = ftnNotes();
    std::string tail = notes.empty() ? "" : "; " + notes;
    return {std::string(reason.text) + tail, std::string(reason.afterSignal) + tail};
}

void doorSetEndReason(const ReasonWithNotes& reason) { ::doorSetEndReason(reason.text, reason.afterSignal); }

}  // namespace

void onelinerMain() {
    kitInit();
    listFilesInit();

    if (!fileExists("RENEGADE.DAT")) {
        writeLocalLine("RENEGADE.DAT not found!");
        halt(0);
    }

    configExtensionHandler = doorConfigKeyword;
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
        doorSetEndReason(withFtnNotes(endAborted));
    } else {
        storeAndPublish(newOneliner);
        doorSetEndReason(withFtnNotes(endStored));
    }

    writeLine("");
    writeLine("");
    pipeWrite("|15B|09ack to " + doorInfo.bbsName.str() + "...");
    dosDelay(1000);
    halt(0);
}
