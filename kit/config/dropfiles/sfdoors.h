// Reader of SFDOORS.DAT, the Spitfire drop file.
#pragma once

void readSfdoorsDat();
