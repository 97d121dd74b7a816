// Reader of CHAIN.TXT, the WWIV drop file; it also names the BBS and its sysop.
#pragma once

void readChainTxt();
