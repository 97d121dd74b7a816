// The DOS file search: find first / find next over a directory with a
// pattern of wildcards and an attribute mask, names resolved as dos.h does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

constexpr std::uint8_t faReadOnly = 0x01;
constexpr std::uint8_t faHidden = 0x02;
constexpr std::uint8_t faSysFile = 0x04;
constexpr std::uint8_t faVolumeId = 0x08;
constexpr std::uint8_t faDirectory = 0x10;
constexpr std::uint8_t faArchive = 0x20;
constexpr std::uint8_t faAnyFile = 0x3F;

struct SearchRecData;
struct SearchRec {
    SearchRec();
    ~SearchRec();
    std::string name;          // the name as the directory holds it
    std::uint8_t attr = 0;
    std::int64_t size = 0;
    std::unique_ptr<SearchRecData> data;
};
// "?" matches one character, or none at the end of the name or extension;
// "*" matches the rest of the name or extension. Name and extension are
// matched apart, without regard to case. Ordinary files are found with
// faArchive; hidden, system files and directories only when asked for.
// Return false when nothing (more) matches.
bool findFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec);
bool findNext(SearchRec& rec);
// The DOS match of one name against one pattern, as findFirst uses it.
bool dosNameMatches(std::string_view pattern, std::string_view name);
