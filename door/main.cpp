#include "door/oneliner.h"
#include "platform/system.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv, onelinerMain);
}
