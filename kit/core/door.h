// The door kit's chief header: the record of the call and the operations an
// application uses to talk to its caller.
#pragma once

#include "kit/core/colour.h"
#include "kit/core/display.h"
#include "kit/core/doorinfo.h"
#include "kit/core/endreason.h"
#include "kit/core/input.h"
#include "kit/core/output.h"
#include "kit/core/startup.h"
#include "kit/core/status.h"
