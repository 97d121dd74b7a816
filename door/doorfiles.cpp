#include "door/doorfiles.h"

String doorDir;
