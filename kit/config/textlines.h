// Lines of the configuration file and the drop files. Sysops on Linux write
// VELTOR.CFG with editors that end lines with a line feed, and native Linux
// BBS packages write their drop files the same way, so here a CR, an LF or a
// CR LF each end one line. The rest is the DOS text rule: at most 255
// characters of a line are kept and the rest of it is skipped, a Ctrl-Z ends
// the file, and reading past the end gives empty lines.
#pragma once

#include <string_view>

#include "platform/dos.h"
#include "platform/shortstring.h"

struct LineFile {
    TextFile file;
    bool ended = false;
    bool afterCarriageReturn = false;   // an LF right after it is no new line
};

// Opens for reading; gives the DOS error number, 0 when the file is open.
int lineFileOpen(LineFile& f, std::string_view name);
String lineFileRead(LineFile& f);
void lineFileClose(LineFile& f);
