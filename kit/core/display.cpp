#include "kit/core/display.h"

#include "kit/core/output.h"

// Placeholder until the file display lands: shows the file's name.
void displayFile(std::string_view name) {
    writeLine(name);
}
