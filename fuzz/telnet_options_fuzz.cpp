// The door's telnet negotiation, two ways. On any bytes from the peer, cut
// into reads at any places: what the door sends back is only whole option
// commands, at most one for each request it was sent, never more than there
// is room for. In a conversation with a peer that negotiates by the book
// (the "Q method" of RFC 1143, with a policy of its own for each option)
// and makes its requests at any moments, with commands in flight both ways:
// the two always settle in a few rounds, never answering each other for
// ever, and then agree on the state of every option.
#include <cstddef>
#include <cstdint>
#include <algorithm>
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

// Four reads of a line's input buffer are plenty to reach every state.
constexpr std::size_t inputLimit = 16384;
// Room for what the door answers to all of it too, fed back at once.
std::uint8_t filtered[2 * inputLimit];

void feed(TelnetInput& input, const std::uint8_t* data, std::size_t n) {
    if (n > sizeof filtered || telnetFilterInput(input, data, n, filtered) > n) std::abort();
}

// The peer: four states for each side of each option.
enum class Q : std::uint8_t { no, yes, wantNo, wantYes };

struct Peer {
    Q own[256] = {};      // what the peer does
    Q door[256] = {};     // what the door does
    bool lets[256] = {};  // the peer lets the door do the option
    bool does[256] = {};  // the peer does it when asked
    std::vector<std::uint8_t> out;
    void send(std::uint8_t verb, std::uint8_t option) { out.insert(out.end(), {telnetIac, verb, option}); }
};

// One command from the door, as RFC 1143 answers it.
void peerReceive(Peer& p, std::uint8_t verb, std::uint8_t option) {
    bool doorSide = verb == telnetWill || verb == telnetWont;
    bool on = verb == telnetWill || verb == telnetDo;
    Q& q = doorSide ? p.door[option] : p.own[option];
    bool agree = doorSide ? p.lets[option] : p.does[option];
    std::uint8_t yes = doorSide ? telnetDo : telnetWill, no = doorSide ? telnetDont : telnetWont;
    if (on) {
        if (q == Q::no) {
            if (agree) q = Q::yes;
            p.send(agree ? yes : no, option);
        } else if (q == Q::wantNo) {
            q = Q::no;   // a refusal answered by an agreement: the book's error case
        } else if (q == Q::wantYes) {
            q = Q::yes;
        }
    } else {
        if (q == Q::yes) p.send(no, option);
        q = Q::no;
    }
}

// The peer asks for a side of an option on or off, when nothing of it is
// under way.
void peerAsk(Peer& p, bool doorSide, bool on, std::uint8_t option) {
    Q& q = doorSide ? p.door[option] : p.own[option];
    if (on && q == Q::no) {
        q = Q::wantYes;
        p.send(doorSide ? telnetDo : telnetWill, option);
    } else if (!on && q == Q::yes) {
        q = Q::wantNo;
        p.send(doorSide ? telnetDont : telnetWont, option);
    }
}

// Hands up to `count` commands of `queue` to the receiver; returns how many.
template <typename Receive>
std::size_t deliver(std::vector<std::uint8_t>& queue, std::size_t count, Receive receive) {
    std::size_t n = std::min(count, queue.size() / 3);
    std::vector<std::uint8_t> now(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(3 * n));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(3 * n));
    receive(now);
    return n;
}

bool agree(TelnetOptionState door, Q peer) {
    if (door == TelnetOptionState::asked || peer == Q::wantNo || peer == Q::wantYes) return false;
    return (door == TelnetOptionState::on) == (peer == Q::yes);
}

void converse(const std::uint8_t* data, std::size_t size) {
    TelnetOptions door;
    TelnetInput doorInput;
    doorInput.answers = &door;
    Peer peer;
    for (int option = 0; option < 256; ++option) {
        std::uint8_t policy = size > 0 ? data[option % size] : 0;
        peer.lets[option] = (policy ^ option) & 1;
        peer.does[option] = (policy ^ option) & 2;
    }
    std::vector<std::uint8_t> toDoor, toPeer;
    auto doorGets = [&](const std::vector<std::uint8_t>& bytes) {
        feed(doorInput, bytes.data(), bytes.size());
        std::vector<std::uint8_t> answers = take(door);
        checkAnswers(answers);
        toPeer.insert(toPeer.end(), answers.begin(), answers.end());
    };
    auto peerGets = [&](const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); i += 3) peerReceive(peer, bytes[i + 1], bytes[i + 2]);
        toDoor.insert(toDoor.end(), peer.out.begin(), peer.out.end());
        peer.out.clear();
    };
    telnetOptionsOffer(door);
    toPeer = take(door);

    // Three bytes an action: the peer asks (side and direction from the
    // first byte, the option from the second), or commands in flight arrive.
    for (std::size_t at = 0; at + 2 < size; at += 3) {
        std::uint8_t what = data[at], option = data[at + 1], count = data[at + 2];
        switch (what % 3) {
        case 0:
            peerAsk(peer, what & 8, what & 16, option);
            toDoor.insert(toDoor.end(), peer.out.begin(), peer.out.end());
            peer.out.clear();
            break;
        case 1: deliver(toDoor, count % 4 + 1u, doorGets); break;
        default: deliver(toPeer, count % 4 + 1u, peerGets); break;
        }
    }
    for (int round = 0; !toDoor.empty() || !toPeer.empty(); ++round) {
        if (round > 8) std::abort();   // the two keep answering each other
        deliver(toDoor, toDoor.size(), doorGets);
        deliver(toPeer, toPeer.size(), peerGets);
    }
    for (int option = 0; option < 256; ++option) {
        if (!agree(door.ours[option], peer.door[option]) || !agree(door.theirs[option], peer.own[option])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > inputLimit) size = inputLimit;
    // The first byte chooses: a conversation, or bytes cut into reads.
    if (size > 0 && data[0] & 0x80) {
        converse(data + 1, size - 1);
        return 0;
    }
    TelnetOptions door;
    TelnetInput doorInput;
    doorInput.answers = &door;
    telnetOptionsOffer(door);
    checkAnswers(take(door));

    // The first byte also chooses where the reads are cut.
    std::size_t cut = size > 0 ? 1 + data[0] % 7 : 1;
    std::size_t answered = 0;
    for (std::size_t at = size > 0 ? 1 : 0; at < size; at += cut) {
        std::size_t n = at + cut <= size ? cut : size - at;
        feed(doorInput, data + at, n);
        answered += checkAnswers(take(door));
    }
    if (size > 0 && answered > countVerbs(data + 1, size - 1)) std::abort();
    return 0;
}
