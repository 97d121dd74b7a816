// The reader of a JAM message base, as tossers keep echo areas: the base
// header, the index and the message headers of the .jhr, .jdx and .jdt
// files. It only reads; the caller holds the base's lock meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/ftnmessage.h"

// The bytes of one of the base's files from an offset: fewer at its end,
// false when it cannot be read.
using JamReadBytes = std::function<bool(std::uint64_t offset, std::size_t length, std::string& bytes)>;

struct JamFiles {
    JamReadBytes header, index, text;   // .jhr, .jdx, .jdt
    std::uint64_t indexSize = 0;
};

struct JamScan {
    std::uint32_t created = 0;      // the base's DateCreated: a new base starts afresh
    std::uint32_t lastNumber = 0;   // the highest message number looked at
    std::vector<FtnMessage> messages;
    std::vector<std::string> bad;   // messages skipped, each named and why
    std::size_t passedOver = 0;     // new messages older than the `maxScan` newest
};

// The messages numbered after `afterNumber` (every one when the base was
// created anew since, by `created`), at most the `maxScan` newest; deleted
// ones left out. False with the reason when the base itself is unsound.
bool jamScan(const JamFiles& files, std::uint32_t created, std::uint32_t afterNumber, std::size_t maxScan,
             JamScan& scan, std::string& why);
