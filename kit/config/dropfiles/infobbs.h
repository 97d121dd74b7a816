// Reader of INFO.BBS, the Phoenix drop file.
#pragma once

void readInfoBbs();
