// Reader of JUMPER.DAT, the 2AM-BBS drop file.
#pragma once

void readJumperDat();
