// Why this call ends, for the BBS's log ("stored a oneliner", "carrier lost",
// "time out", "inactivity", ...): the last reason given before the exit
// handler runs is the one reported. The exit handler writes it on standard
// error as "veltor: node N: " and the reason.
#pragma once

#include <string>
#include <string_view>

// `afterSignal` is how the reason reads behind a signal that came after it
// and ended the call ("signal SIGTERM (a oneliner was stored)"): the end
// line says both, as the exit code is the signal's. The reason itself when
// empty.
void doorSetEndReason(std::string_view reason, std::string_view afterSignal = {});

// A reason as the log reads it, alone and behind a signal.
struct EndReason {
    std::string_view text;
    std::string_view afterSignal;
};
inline void doorSetEndReason(const EndReason& reason) { doorSetEndReason(reason.text, reason.afterSignal); }

// The kit's own.
inline constexpr EndReason endCarrierLost{"carrier lost", "the carrier was lost"};
inline constexpr EndReason endTimeOut{"time out", "the caller's time was up"};
inline constexpr EndReason endInactivity{"inactivity", "the caller was inactive"};
// A remote call whose port has no line ends at the first wait for a key,
// for want of a carrier: when start-up knew why the port has none ("ERROR:
// COM5 is not a port: ..."), that is the reason the log gets. The reason
// for a carrier loss: that one, else endCarrierLost.
void doorSetNoLineReason(std::string_view reason);
EndReason doorCarrierLostReason();
// The reason the exit handler reports: a run-time error ("error 2 file not
// found") or a signal ("signal SIGTERM", with the reason given before it in
// brackets) that is ending the program, else the last reason given.
std::string doorEndReason();
// Forgets the reason given (and a held message), for a new start of the kit.
void doorClearEndReason();

// The caller's last words (an error, "*** Inactive too long ...", a time
// out) were just written: the exit handler keeps the line, and with it the
// caller's screen, for lastMessageHoldMs more before it gives the line
// back, since a BBS may clear the screen the moment the door ends. A
// hang-up ends the wait.
constexpr int lastMessageHoldMs = 2000;
void doorHoldLastMessage();
bool doorLastMessageHeld();
