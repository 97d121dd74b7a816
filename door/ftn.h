// One wall across boards, carried as FTN echomail by the sysop's own mailer
// and tosser. With FTNADDRESS set, every stored line is also written as one
// packet into FTNSPOOL for the tosser to toss; with FTNINCOMING set, the
// area's messages from other boards are merged into the list (the last nine
// of all lines by the time each was posted). Both happen under the store's
// lock; the state between calls is doorDir + "VELTOR.ftn".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/ftnpacket.h"

enum class FtnIncomingKind { none, jam, msg, pkt };

struct FtnConfig {
    bool posting = false;
    FtnAddress address, dest;
    std::string spool, password, area;
    FtnIncomingKind incoming = FtnIncomingKind::none;
    std::string incomingPath;
    std::size_t maxNew = 50;
};
extern FtnConfig ftnConfig;

void ftnInit();

// Takes the FTN keywords of the configuration file; false with what is
// wrong in `error` (one sentence naming the keyword).
bool ftnConfigure(std::string& error);
// The same for a program that reads nothing else of the configuration file
// (veltor-wall): its FTN keywords, then the check.
bool ftnReadSettings(std::string_view configName, std::string& error);

// What the last post or merge has to tell: "" when nothing, else a short
// clause for the end line or veltor-wall ("post not sent: ...",
// "2 lines from FSX_DAT", "skipped 1a2b3c4d.pkt: cut short").
std::string ftnNotes();

// After the line `stored` was made the last line of `lines` (the list as it
// will be written), under the store's lock: writes its packet when posting
// is on, and remembers when it was posted. A failure to write the packet
// is only noted.
void ftnAfterStore(const std::vector<std::string>& lines, std::string_view stored, std::string_view author,
                   std::string_view board);

// Under the store's lock: reads what is new in FTNINCOMING and merges it
// into `lines`. True when the list changed. `lockWaitMs` is how long a JAM
// base's lock is waited for.
bool ftnMerge(std::vector<std::string>& lines, int lockWaitMs);

// The list line of a line from elsewhere: the list's prefix, the text,
// dim author@board, within the bulletin's width.
std::string ftnListLine(const FtnNetLine& line);
