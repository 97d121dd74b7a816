// Reader of DOOR32.SYS, the drop file of today's BBS hosts, which can hand
// the door its caller's line as an open descriptor.
#pragma once

void readDoor32Sys();
