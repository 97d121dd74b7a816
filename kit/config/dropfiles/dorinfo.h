// Reader of DORINFOx.DEF, the DORINFO family's drop file (x is the node number).
#pragma once

void readDorinfo();
