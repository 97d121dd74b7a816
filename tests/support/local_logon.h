// What a local logon with nothing configured leaves in the record of the
// call, wherever a test takes start-up through it: the sysop's own name
// taken at the name prompt, node 1 without a port or a speed, ANSI, two
// hours and every right.
#pragma once

#include <gtest/gtest.h>

#include "kit/core/doorinfo.h"

inline void expectLocalLogonRecord() {
    EXPECT_EQ(doorInfo.bbsType, BbsType::local);
    EXPECT_EQ(doorInfo.nodeNumber, 1);
    EXPECT_EQ(doorInfo.comPort, 0);
    EXPECT_EQ(doorInfo.baudRate, 0);
    EXPECT_TRUE(doorInfo.localMode);
    EXPECT_EQ(doorInfo.graphicsMode, 3);
    EXPECT_TRUE(doorInfo.ansiMode);
    EXPECT_EQ(doorInfo.timeLeft, 120);
    EXPECT_EQ(doorInfo.securityLevel, 255);
    EXPECT_EQ(doorInfo.maxTime, 999);
    EXPECT_EQ(doorInfo.sysopFirstName, "SYSOP");
    EXPECT_EQ(doorInfo.sysopLastName, "NAME");
    EXPECT_EQ(doorInfo.bbsName, "Board Name");
    EXPECT_EQ(doorInfo.userFirstName, "SYSOP");
    EXPECT_EQ(doorInfo.userLastName, "NAME");
}
