// The author credit of the door's credit line. The rest of each name is kept
// scrambled in the program (each character code raised by one) and
// unscrambled at every run, just before the line is built.
#pragma once

#include <string>
#include <string_view>

// Each character code one less (code 0 becomes 255); same length.
std::string unscramble(std::string_view text);

// The credit line in pipe codes, author's initials in light grey and the
// rest of the names in white, between blue and light blue squares.
std::string creditLine();
