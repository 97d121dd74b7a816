// Reader of DOOR.SYS, the drop file that many BBS packages write.
#pragma once

void readDoorSys();
