// Reader of DORINFOx.DEF, the DORINFO family's drop file (x is the node number).
#pragma once

#include <string_view>

// Reads DORINFOx.DEF for this node; readDorinfoFile reads the one named.
void readDorinfo();
void readDorinfoFile(std::string_view name);
