#include "kit/config/textlines.h"

#include "platform/controlchars.h"

int lineFileOpen(LineFile& f, std::string_view name) {
    f.ended = false;
    f.afterCarriageReturn = false;
    return textTryReset(f.file, name);
}

String lineFileRead(LineFile& f) {
    String line;
    while (!f.ended) {
        char c = textReadChar(f.file);
        if (c == ctrlZ) {
            f.ended = true;
            break;
        }
        if (f.afterCarriageReturn) {
            f.afterCarriageReturn = false;
            if (c == '\n') continue;
        }
        if (c == '\r') {
            f.afterCarriageReturn = true;
            break;
        }
        if (c == '\n') break;
        line += c;    // past 255 characters the rest of the line is dropped
    }
    return line;
}

void lineFileClose(LineFile& f) {
    textClose(f.file);
    f.ended = true;
}
