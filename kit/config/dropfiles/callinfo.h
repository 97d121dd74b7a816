// Reader of CALLINFO.BBS, the Wildcat drop file.
#pragma once

void readCallinfoBbs();
