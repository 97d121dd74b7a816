#include "kit/config/sysinfo.h"

#include <string>

#include "kit/config/dropfile.h"
#include "kit/core/doorinfo.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace {

void showValue(std::string_view label, std::string_view value) {
    consoleWriteLine(std::string(label) + std::string(value));
}

}  // namespace

std::string systemInfoDropFileName() {
    if (!dropFileUsed.empty()) return dropFileUsed.str();
    int code = static_cast<int>(doorInfo.bbsType);
    if (code < 0 || code >= bbsTypeCount) return {};
    std::string name = dropFileNames[code];
    std::string node = std::to_string(doorInfo.nodeNumber);
    std::string result;
    for (char c : name) {
        if (c == 'x') result += node;
        else result += c;
    }
    return result;
}

void showSystemInfo() {
    int code = static_cast<int>(doorInfo.bbsType);
    consoleWriteLine("");
    consoleWriteLine("     \xDA" + std::string(28, '\xC4') + "\xBF");
    consoleWriteLine("     \xB3 \xFE Information Du Syst\x8A" "me \xFE \xB3");
    consoleWriteLine("     \xC0" + std::string(28, '\xC4') + "\xD9");
    consoleWriteLine("");
    showValue("           Vitesse: ", std::to_string(doorInfo.baudRate));
    showValue("             Local: ", doorInfo.localMode ? "TRUE" : "FALSE");
    showValue("         Graphique: ", std::to_string(doorInfo.graphicsMode));
    showValue("             Temps: ", std::to_string(doorInfo.timeLeft));
    showValue("              Port: ", std::to_string(doorInfo.comPort));
    showValue("            Usager: ", doorInfo.userFirstName.str() + " " + doorInfo.userLastName.str());
    showValue("            Niveau: ", std::to_string(doorInfo.securityLevel));
    showValue("         # de node: ", std::to_string(doorInfo.nodeNumber));
    showValue("      Logiciel....: ", code >= 0 && code < bbsTypeCount ? bbsTypeNames[code] : "");
    showValue("Fichier Utilis\x82...: ", systemInfoDropFileName());
    consoleWriteLine("");
    // A moment for the sysop to read it; with nobody at the local screen
    // (a BBS running the door headless) the caller need not wait for it.
    if (consoleHasViewer()) dosDelay(250);
}
