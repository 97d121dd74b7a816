// The reader of packets a tosser hands to the door, over any bytes, and each
// message it finds read as a oneliner: whatever arrives, the wall's line is
// printable and fits the bulletin.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/ftnmessage.h"
#include "door/ftnpacket.h"
#include "door/ftntext.h"
#include "fuzz/ftn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FtnPacket packet;
    std::string why;
    if (!ftnParsePacket(std::string_view(reinterpret_cast<const char*>(data), size), packet, why)) return 0;
    for (const FtnMessage& m : packet.messages) fuzz::checkOneliner(m);
    return 0;
}
