#include "kit/config/cmdline.h"

#include <string>

#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"
#include "platform/system.h"

int logonSwitch = 3;

bool isSwitch(std::string_view argument) { return argument.size() >= 2 && argument[0] == '/'; }

void readCommandLine() {
    logonSwitch = 3;
    doorInfo.dropFilePath.clear();
    for (int i = 1; i <= paramCount(); ++i) {
        std::string argument = upperCase(paramStr(i));
        if (!isSwitch(argument)) continue;
        std::string_view value = std::string_view(argument).substr(2);
        switch (argument[1]) {
            case 'M': logonSwitch = 2; break;
            case 'L': logonSwitch = 1; break;
            case 'S': logonSwitch = 0; break;
            case 'N': doorInfo.nodeNumber = numberByte(value); break;
            case 'B': doorInfo.lockBaud = numberWord(value); break;
            case 'P':
                doorInfo.dropFilePath = value;
                if (doorInfo.dropFilePath.empty() || doorInfo.dropFilePath[doorInfo.dropFilePath.size() - 1] != '\\') {
                    doorInfo.dropFilePath += '\\';
                }
                break;
            default: break;
        }
    }
}
