// One input cut into reads every way a line may deliver it, for the filters
// and decoders that keep a state between reads (telnet, UTF-8, the terminal
// keys, the caller's keys, the ANSI interpreter): each must make of the
// pieces what it makes of the whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The reads of one cut, in order; a read may be empty.
using Reads = std::vector<std::string_view>;

struct Cut {
    Reads reads;
    std::string how;   // "whole", "split at 3", "a byte at a time"
};

struct CutOptions {
    // Splits before this position are not tried: the bytes before it always
    // come in the first read (the caller's keys wait for the rest of a
    // sequence only once ESC [ has come).
    std::size_t firstSplit = 0;
    bool byteByByte = true;
};

// The bytes of `input` a read each.
inline Reads bytesOf(std::string_view input) {
    Reads reads;
    for (std::size_t at = 0; at < input.size(); ++at) reads.push_back(input.substr(at, 1));
    return reads;
}

// The whole in one read; in two, split at every position from
// `firstSplit` to the end, the empty first or last read included; and, with
// `byteByByte`, the bytes from `firstSplit` on a read each.
inline std::vector<Cut> cutsOf(std::string_view input, CutOptions options = {}) {
    std::vector<Cut> cuts;
    cuts.push_back({{input}, "whole"});
    for (std::size_t at = options.firstSplit; at <= input.size(); ++at) {
        cuts.push_back({{input.substr(0, at), input.substr(at)}, "split at " + std::to_string(at)});
    }
    if (options.byteByByte) {
        Cut bytes{{}, "a byte at a time"};
        if (options.firstSplit > 0) bytes.reads.push_back(input.substr(0, options.firstSplit));
        for (std::string_view b : bytesOf(input.substr(std::min(options.firstSplit, input.size())))) {
            bytes.reads.push_back(b);
        }
        cuts.push_back(bytes);
    }
    return cuts;
}

// Runs `check(reads, how)` for every cut of `input`.
template <typename Check>
void forEachCut(std::string_view input, Check check, CutOptions options = {}) {
    for (const Cut& cut : cutsOf(input, options)) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)) + " " + cut.how);
        check(cut.reads, cut.how);
    }
}

// Expects `feed` to make `expected` of every cut of `input`. `feed` starts
// from a state at rest (a fresh one, or a line between two inputs), takes
// the reads in order and returns what came of them.
template <typename Feed, typename Result>
void expectEveryCutGives(std::string_view input, const Result& expected, Feed feed, CutOptions options = {}) {
    forEachCut(input, [&](const Reads& reads, const std::string&) { EXPECT_EQ(feed(reads), expected); }, options);
}
