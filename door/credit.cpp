#include "door/credit.h"

// The author's name is a setting of the build: the initials plain, the rest
// of each name as 7 scrambled bytes (a trailing blank included).
#ifndef VELTOR_AUTHOR_FIRST_INITIAL
#define VELTOR_AUTHOR_FIRST_INITIAL "V"
#endif
#ifndef VELTOR_AUTHOR_FIRST_REST
#define VELTOR_AUTHOR_FIRST_REST "bmesjd!"     // "aldric " (the blank parts the names)
#endif
#ifndef VELTOR_AUTHOR_LAST_INITIAL
#define VELTOR_AUTHOR_LAST_INITIAL "D"
#endif
#ifndef VELTOR_AUTHOR_LAST_REST
#define VELTOR_AUTHOR_LAST_REST "ppsljut"      // "oorkits"
#endif

std::string unscramble(std::string_view text) {
    std::string plain(text);
    for (char& c : plain) c = static_cast<char>(static_cast<unsigned char>(c) - 1);
    return plain;
}

std::string creditLine() {
    std::string line = "|01\xFE|09\xFE |15Veltor's by |07";
    line += VELTOR_AUTHOR_FIRST_INITIAL;
    line += "|15";
    line += unscramble(VELTOR_AUTHOR_FIRST_REST);
    line += "|07";
    line += VELTOR_AUTHOR_LAST_INITIAL;
    line += "|15";
    line += unscramble(VELTOR_AUTHOR_LAST_REST);
    line += "|09\xFE|01\xFE";
    return line;
}
