#include "kit/core/endreason.h"

#include "platform/system.h"

namespace {

std::string endReason;
std::string endReasonAfterSignal;
std::string noLineReason;
bool lastMessageHeld = false;

}  // namespace

void doorSetEndReason(std::string_view reason, std::string_view afterSignal) {
    endReason = std::string(reason);
    endReasonAfterSignal = std::string(afterSignal.empty() ? reason : afterSignal);
}

void doorClearEndReason() {
    endReason.clear();
    endReasonAfterSignal.clear();
    noLineReason.clear();
    lastMessageHeld = false;
}

void doorSetNoLineReason(std::string_view reason) { noLineReason = std::string(reason); }

EndReason doorCarrierLostReason() {
    if (noLineReason.empty()) return endCarrierLost;
    return {noLineReason, noLineReason};
}

void doorHoldLastMessage() { lastMessageHeld = true; }

bool doorLastMessageHeld() { return lastMessageHeld; }

std::string doorEndReason() {
    if (int number = runErrorNumber()) {
        std::string text = runErrorText(number);
        return "error " + std::to_string(number) + (text.empty() ? "" : " " + text);
    }
    std::string signal = endSignalName();
    if (!signal.empty())
        return "signal " + signal + (endReasonAfterSignal.empty() ? "" : " (" + endReasonAfterSignal + ")");
    if (!endReason.empty()) return endReason;
    return "exit code " + std::to_string(exitCode);
}
