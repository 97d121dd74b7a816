// Text that arrives from the mail network, made fit for the wall: turned
// into code page 437 from the character set its CHRS kludge names, and cut
// down to what a caller could have typed at the door's prompt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class FtnCharset { cp437, utf8, latin1, ascii };

// The character set a CHRS kludge value names ("CP437 2", "UTF-8 4",
// "LATIN-1 2", ...). One the door does not know is read as ASCII, so that
// none of its bytes above 127 shows as the wrong glyph.
FtnCharset ftnCharsetFromChrs(std::string_view chrsValue);

// The bytes in code page 437: UTF-8 decoded (a bad sequence, an overlong
// form or a character code page 437 lacks gives "?"), Latin-1 mapped
// character by character, ASCII's high bytes "?".
std::string ftnToCp437(std::string_view bytes, FtnCharset charset);

// Printable text the way the line editor would have taken it from a
// caller: no control byte, ESC sequence, DEL or 255 (a tab is a blank);
// pipe colour codes |00 to |31 kept when `keepPipeCodes` is set, any other
// bar left out; blanks at either end dropped; at most `maxBytes` bytes, never
// cutting a pipe code in two.
std::string ftnCleanText(std::string_view cp437, bool keepPipeCodes, std::size_t maxBytes);

// The columns a text takes on the screen: its bytes less its pipe codes.
std::size_t ftnVisibleWidth(std::string_view text);
