// What veltor-setup prints for each host: the entry the host's guide in
// docs/hosts/ recommends, with the door's and the directory's paths filled
// in, and what VELTOR.CFG must say for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where the entry points.
struct SetupEntryPlaces {
    std::string veltor;      // the door's program, a full path ("veltor" when it was not found)
    std::string directory;   // the door's directory
    std::string guides;      // the directory of the guides (docs/hosts/ of the install)
};

struct SetupHost {
    std::string_view word;       // as --host takes it
    std::string_view title;      // the host's name as the sysop knows it
    std::string_view guide;      // its page under docs/hosts/
    std::string_view bbsType;    // the BBSTYPE its entry needs
    std::string_view bulletin;   // BULLETIN: "ANSI" where the host reads no pipe codes, else "PIPE"

    // Its entry: what to enter where, in the words of the host's own screens;
    // then a line each for the mode, the drop file, the node placeholder, the
    // environment and why BULLETIN is what it is; last, a hint where the
    // places call for one ("" or no function: none).
    std::string (*steps)(const SetupEntryPlaces& places);
    std::string_view mode;
    std::string_view dropFile;
    std::string_view node;
    std::string_view environment;
    std::string_view bulletinWhy;
    std::string (*hint)(const SetupEntryPlaces& places);
    // The entry in one line, for the list of every host.
    std::string (*brief)(const SetupEntryPlaces& places);
};

// The hosts --host takes, in the order the list of all of them shows them.
const std::vector<SetupHost>& setupHosts();
const SetupHost* setupFindHost(std::string_view word);
// "enigma, synchronet, ..." for messages.
std::string setupHostWords();

// The host's entry in full: what to type where, the mode, the drop file,
// the environment, the node placeholder and the BULLETIN choice. Lines end
// in "\n".
std::string setupHostEntry(const SetupHost& host, const SetupEntryPlaces& places);
// The same entry in two lines, for the list of every host.
std::string setupHostBrief(const SetupHost& host, const SetupEntryPlaces& places);

// How long a command line may be where the host keeps it (the WWIV chain
// editor keeps 78 characters, Mystic's data field 80).
constexpr std::size_t setupWwivLineMax = 78;
constexpr std::size_t setupMysticLineMax = 80;
