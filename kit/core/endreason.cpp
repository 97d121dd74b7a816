#include "kit/core/endreason.h"

#include "platform/system.h"

namespace {

std::string endReason;

}  // namespace

void doorSetEndReason(std::string_view reason) { endReason = std::string(reason); }

void doorClearEndReason() { endReason.clear(); }

std::string doorEndReason() {
    if (int number = runErrorNumber()) {
        std::string text = runErrorText(number);
        return "error " + std::to_string(number) + (text.empty() ? "" : " " + text);
    }
    std::string signal = endSignalName();
    if (!signal.empty()) return "signal " + signal;
    if (!endReason.empty()) return endReason;
    return "exit code " + std::to_string(exitCode);
}
