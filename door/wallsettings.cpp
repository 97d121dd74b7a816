/*
 * Fills the shared wallSettings from configuration lines. Two paths lead to the same keyword
 * handling: the kit's callback during start-up, and a direct read of the file that needs no
 * start-up.
 */
#include "door/wallsettings.h"

#include "kit/config/config.h"
#include "kit/config/numbers.h"
#include "kit/config/textlines.h"
#include "kit/core/doorinfo.h"

WallSettings wallSettings;

namespace {

// A keyword not listed here changes nothing.
void applyKeyword(std::string_view keyword, std::string_view value, std::string_view rest) {
    if (keyword == "POSTGAP") {
        // Zero or a negative number switches the limit off.
        wallSettings.postGapSeconds = numberValue(value) > 0 ? numberValue(value) : 0;
    } else if (keyword == "POSTSPERDAY") {
        wallSettings.postsPerDay = numberValue(value) > 0 ? numberValue(value) : 0;
    } else if (keyword == "BLOCKWORDS") {
        // The rest of the line, not one word, so the file name may hold spaces.
        wallSettings.blockWordsFile = rest;
    } else if (keyword == "EXPORT") {
        // Each EXPORT line switches on one format; both need two lines.
        if (value == "HTML") wallSettings.exportHtml = true;
        else if (value == "JSON") wallSettings.exportJson = true;
        else invalidParameter();
    }
}

}  // namespace

void wallSettingsInit() { wallSettings = WallSettings{}; }

void wallConfigKeyword() { applyKeyword(extraKeyword.view(), extraArgument.view(), extraRest.view()); }

// Adds to the settings already there; wallSettingsInit is what clears them.
void wallReadSettings(std::string_view configName) {
    LineFile file;
    if (lineFileOpen(file, configName) != 0) return;
    while (!file.ended) {
        String line = lineFileRead(file);
        if (configWordCount(line.view()) == 0) continue;
        ConfigText keyword = configWord(line.view(), 1);
        ConfigText value = configWord(line.view(), 2);
        // A bad EXPORT word ends the door's start-up; here it is skipped.
        if (keyword.view() == "EXPORT" && value.view() != "HTML" && value.view() != "JSON") continue;
        ConfigText rest = configRest(line.view());
        // BBSNAME is handled here because applyKeyword does not know it.
        if (keyword.view() == "BBSNAME") doorInfo.bbsName = rest.view();
        applyKeyword(keyword.view(), value.view(), rest.view());
    }
    lineFileClose(file);
}
