// The oneliner door: the whole flow of one call.
#pragma once

#include "kit/core/endreason.h"

void onelinerMain();

// How a call of the door ends when the caller gets to the prompt.
inline constexpr EndReason endStored{"stored a oneliner", "a oneliner was stored"};
inline constexpr EndReason endAborted{"aborted", "the caller aborted"};
