// The door's telnet negotiation on any bytes from the peer, cut into reads at
// any places. What the door sends back is only whole option commands, at
// most one for each request it was sent, never more than there is room for;
// and a peer that negotiates the same way, given those answers, settles with
// the door in a few rounds: the two never answer each other for ever.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/host/telnet.h"
#include "platform/host/telnet_options.h"

namespace {

std::vector<std::uint8_t> take(TelnetOptions& options) {
    std::vector<std::uint8_t> out(options.answerLength);
    out.resize(telnetOptionsTakeAnswers(options, out.data()));
    return out;
}

// Whole commands of three bytes, IAC and a verb; returns how many.
std::size_t checkAnswers(const std::vector<std::uint8_t>& answers) {
    if (answers.size() % 3 != 0 || answers.size() > telnetAnswerCapacity) std::abort();
    for (std::size_t i = 0; i < answers.size(); i += 3) {
        if (answers[i] != telnetIac || answers[i + 1] < telnetWill || answers[i + 1] > telnetDont) std::abort();
    }
    return answers.size() / 3;
}

// The requests (IAC and a verb) in bytes the peer sent, counted as the
// filter would see them: a rough upper bound on the answers due.
std::size_t countVerbs(const std::uint8_t* data, std::size_t size) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (data[i] == telnetIac && data[i + 1] >= telnetWill && data[i + 1] <= telnetDont) ++n;
    }
    return n;
}

void feed(TelnetInput& input, const std::uint8_t* data, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    if (telnetFilterInput(input, data, n, out.data()) > n) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TelnetOptions door;
    TelnetInput doorInput;
    doorInput.answers = &door;
    telnetOptionsOffer(door);
    std::vector<std::uint8_t> toPeer = take(door);
    checkAnswers(toPeer);

    // The first byte chooses where the reads are cut.
    std::size_t cut = size > 0 ? 1 + data[0] % 7 : 1;
    std::size_t answered = 0;
    for (std::size_t at = size > 0 ? 1 : 0; at < size; at += cut) {
        std::size_t n = at + cut <= size ? cut : size - at;
        feed(doorInput, data + at, n);
        std::vector<std::uint8_t> answers = take(door);
        answered += checkAnswers(answers);
        toPeer.insert(toPeer.end(), answers.begin(), answers.end());
    }
    if (size > 0 && answered > countVerbs(data + 1, size - 1)) std::abort();

    // The peer, negotiating as the door does, is told what the door said
    // (the filter's state may hold a command cut short: the peer's answers
    // start clean on a fresh input, as a new command would).
    TelnetOptions peer;
    TelnetInput peerInput;
    peerInput.answers = &peer;
    doorInput = TelnetInput{};
    doorInput.answers = &door;
    for (int round = 0; !toPeer.empty(); ++round) {
        if (round > 8) std::abort();
        feed(peerInput, toPeer.data(), toPeer.size());
        std::vector<std::uint8_t> toDoor = take(peer);
        checkAnswers(toDoor);
        feed(doorInput, toDoor.data(), toDoor.size());
        toPeer = take(door);
        checkAnswers(toPeer);
    }
    return 0;
}
