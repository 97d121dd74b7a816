// Readers of PCBOARD.SYS, the PCBoard drop file, in the layouts of version 12
// and version 14. Both read the file's first 128 bytes as one record.
#pragma once

#include <cstdint>

void readPcboard12();
void readPcboard14();

// A Microsoft Binary Format single-precision number, its fraction dropped
// (toward zero).
double mbfWholePart(const std::uint8_t bytes[4]);
