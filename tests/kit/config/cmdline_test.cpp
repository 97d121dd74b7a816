#include "kit/config/cmdline.h"

#include <string>
#include <vector>

#include "tests/kit/config/config_support.h"

namespace {

using CommandLine = ConfigTest;

TEST_F(CommandLine, Switches) {
    struct Case {
        std::vector<std::string> params;
        int node;
        const char* path;
        int lockBaud;
        int logon;
    };
    const Case cases[] = {
        {{}, 1, "", 0, 3},
        {{"/N2"}, 2, "", 0, 3},
        {{"/n2"}, 2, "", 0, 3},
        {{"/N"}, 0, "", 0, 3},
        {{"/Nx"}, 0, "", 0, 3},
        {{"/N258"}, 2, "", 0, 3},
        {{"/N$0A"}, 10, "", 0, 3},
        {{"/PC:\\BBS\\NODE1"}, 1, "C:\\BBS\\NODE1\\", 0, 3},
        {{"/pc:\\bbs\\node1\\"}, 1, "C:\\BBS\\NODE1\\", 0, 3},
        {{"/P"}, 1, "\\", 0, 3},
        {{"/P/srv/bbs/node1"}, 1, "/SRV/BBS/NODE1\\", 0, 3},
        {{"/B19200"}, 1, "", 19200, 3},
        {{"/b"}, 1, "", 0, 3},
        {{"/S"}, 1, "", 0, 0},
        {{"/L"}, 1, "", 0, 1},
        {{"/M"}, 1, "", 0, 2},
        {{"/Lnow"}, 1, "", 0, 1},
        {{"/L", "/S"}, 1, "", 0, 0},
        {{"/S", "/L"}, 1, "", 0, 1},
        {{"/N2", "/N5", "/PA", "/PB"}, 5, "B\\", 0, 3},
        {{"3", "N2", "/", "/X", "/?", "-N4", "?"}, 1, "", 0, 3},
    };
    for (const Case& c : cases) {
        doorInfo.nodeNumber = 1;
        doorInfo.lockBaud = 0;
        doorInfo.dropFilePath = "old\\";
        testSetParams(c.params);
        readCommandLine();
        std::string what = c.params.empty() ? "(none)" : c.params.front();
        EXPECT_EQ(doorInfo.nodeNumber, c.node) << what;
        EXPECT_EQ(doorInfo.dropFilePath, c.path) << what;
        EXPECT_EQ(doorInfo.lockBaud, c.lockBaud) << what;
        EXPECT_EQ(logonSwitch, c.logon) << what;
    }
}

TEST_F(CommandLine, AnOverlongPathIsCut) {
    testSetParams({"/P" + std::string(300, 'd')});
    readCommandLine();
    EXPECT_EQ(doorInfo.dropFilePath.size(), 255u);
}

}  // namespace
