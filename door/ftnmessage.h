// One echomail message as the network's oneliner programs write it, and
// the line of the wall it becomes: From the author, To "IBBS1LINE", Subject
// "InterBBS Oneliner", body lines "Author: ", "Source: " and "Oneliner: ".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view ftnOnelinerTo = "IBBS1LINE";
constexpr std::string_view ftnOnelinerSubject = "InterBBS Oneliner";
constexpr std::string_view ftnDefaultArea = "FSX_DAT";

// The months as a message's date names them ("DD Mon YY  HH:MM:SS").
constexpr std::array<std::string_view, 12> ftnMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A message as a reader found it, before anything in it is trusted.
struct FtnMessage {
    std::string fromName, toName, subject;
    // Lines ended by CR; a packet's or a *.MSG's kludges (^A lines) are in it.
    std::string text;
    // Kludges kept apart from the text (a JAM base's subfields), "MSGID: ...".
    std::vector<std::string> kludges;
    // "DD Mon YY  HH:MM:SS" in the writer's local time, or empty...
    std::string dateText;
    // ... or the writer's local time in seconds since 1970 (a JAM base); -1
    // when not known.
    std::int64_t localSeconds = -1;
    // How the sysop is told which message it was: "FSX_DAT #12", "3.msg".
    std::string where;
};

// A line from another board, made safe: code page 437, printable.
struct FtnNetLine {
    std::string msgid;    // the MSGID kludge, or a key made from the text
    std::string author, board, text;
    std::int64_t postedUtc = 0;
    std::string area;     // a packet's AREA line; empty from a base
};

enum class FtnVerdict { oneliner, other, bad };

// Reads a message as a oneliner. `other` for a message that is no oneliner
// (another addressee or subject); `bad` with the reason in `why` for one
// addressed as a oneliner that carries nothing the wall can show. A time
// later than `nowUtc` is taken as `nowUtc`, so a forged date cannot hold a
// line at the bottom of the wall.
FtnVerdict ftnReadOneliner(const FtnMessage& message, std::int64_t nowUtc, FtnNetLine& line, std::string& why);

// The value of a kludge ("MSGID" gives what follows "MSGID: "), from the
// kept kludges or the text's ^A lines; false when there is none.
bool ftnKludge(const FtnMessage& message, std::string_view name, std::string& value);

// Seconds since 1970 of a "DD Mon YY  HH:MM:SS" date (or the older
// "Www DD Mon YY HH:MM"), read as UTC; false when it does not parse.
bool ftnParseDate(std::string_view text, std::int64_t& seconds);
// Minutes east of UTC from a TZUTC value ("0100", "-0500"); false when bad.
bool ftnParseTzutc(std::string_view text, int& minutes);

// The part of the wall a line from elsewhere fills: the text as typed
// there, then dim "author@board", cut so the whole fits `width` columns
// after the list's own prefix.
std::string ftnWallText(const FtnNetLine& line, std::size_t width);
