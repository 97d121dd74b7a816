#include "kit/core/hotkeys.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/comm/port.h"
#include "kit/config/sysinfo.h"
#include "kit/core/colour.h"
#include "kit/core/doorinfo.h"
#include "kit/core/input.h"
#include "kit/core/output.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/exec.h"
#include "platform/shortstring.h"
#include "platform/system.h"

namespace {

constexpr int letterCount = 26;
constexpr int highestHotkeyScanCode = 50;

// The Alt-letter keys of the PC keyboard's three letter rows, by scan code.
constexpr std::array<char, highestHotkeyScanCode + 1> hotkeyLetters = [] {
    std::array<char, highestHotkeyScanCode + 1> letters{};
    auto row = [&](std::size_t first, const char* keys) {
        for (std::size_t i = 0; keys[i] != 0; ++i) letters[first + i] = keys[i];
    };
    row(16, "QWERTYUIOP");
    row(30, "ASDFGHJKL");
    row(44, "ZXCVBNM");
    return letters;
}();

std::array<HotkeyHandler, letterCount> hotkeyHandlers{};
// A name is a copy on the heap that lives until the program ends; no name
// means the letter is left out of the help box.
std::array<std::unique_ptr<String>, letterCount> hotkeyNames;

int letterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return -1;
    return letter - 'A';
}

constexpr char keyBackspace = 8;
constexpr char keyEnter = 13;
constexpr char keyEscape = 27;
constexpr int chatWrapColumn = 75;
constexpr int chatSysopColour = 9;    // light blue
constexpr int chatCallerColour = 14;  // yellow

void writeChar(char c) {
    writeText(std::string_view(&c, 1));
}

std::string shellProgram() {
    std::string program = getEnv("COMSPEC");
    if (program.empty()) program = getEnv("SHELL");
    if (program.empty()) program = "/bin/sh";
    return program;
}

void writeHelpKey(std::string_view key, std::string_view text) {
    setLocalForeground(11);
    consoleWrite(key);
    setLocalForeground(7);
    consoleWriteLine(text);
}

}  // namespace

void registerHotkeys() {
    hotkeyHandlers.fill(nullptr);
    for (auto& name : hotkeyNames) name.reset();
    setHotkey('I', showInformation, "Information");
    setHotkey('C', sysopChat, "Chat w/ user");
    setHotkey('D', dosShell, "Dos Shell");
    setHotkey('H', showHelp, "Help");
}

void setHotkey(char letter, HotkeyHandler handler, std::string_view name) {
    int letterAt = letterIndex(letter);
    if (letterAt < 0) return;
    auto index = static_cast<std::size_t>(letterAt);
    hotkeyHandlers[index] = handler;
    // The key wait asks the table from here on.
    setSysopKeyHandler(dispatchHotkey);
    if (name.empty())
        hotkeyNames[index].reset();
    else
        hotkeyNames[index] = std::make_unique<String>(name);
}

void dispatchHotkey(std::uint8_t& scanCode) {
    if (scanCode > highestHotkeyScanCode) return;
    int index = letterIndex(hotkeyLetters[scanCode]);
    if (index < 0 || hotkeyHandlers[static_cast<std::size_t>(index)] == nullptr) return;
    hotkeyHandlers[static_cast<std::size_t>(index)]();
    scanCode = 0;
}

void sysopChat() {
    writeLine("");
    setForeground(12);
    writeLine("Mode chat engag\x82. ESC pour quitter.");
    setForeground(chatSysopColour);

    bool lastRemote = false;
    int wrapColumn = 0;     // the column after the last space of this line; 0: none yet
    String word;            // the unfinished word, moved down when the line is full
    char c;
    do {
        c = getKey();
        if (lastKeyRemote != lastRemote) {
            lastRemote = lastKeyRemote;
            setForeground(lastRemote ? chatCallerColour : chatSysopColour);
        }
        writeChar(c);
        if (c == keyBackspace) {
            writeText(" \b");
            word.popBack();
        }
        if (c == keyEnter) {
            writeText("\n");
            wrapColumn = 0;
            word.clear();
        }
        if (c != ' ' && c != keyBackspace && c != keyEnter) word += c;
        if (c == ' ') {
            wrapColumn = consoleWhereX();
            word.clear();
        }
        if (consoleWhereX() > chatWrapColumn) {
            if (wrapColumn == 0) {
                writeLine("");
            } else {
                while (consoleWhereX() > wrapColumn) writeText("\b \b");
                writeLine("");
                writeText(word);
                // The new line has no space yet: should the word fill it too,
                // it is broken there rather than moved down again and again.
                wrapColumn = 0;
            }
        }
    } while (c != keyEscape);
    setForeground(defaultForeground);
}

void dosShell() {
    writeLine("");
    writeLine("Sysop is in shell, please wait...");
    saveScreen();
    if (!doorInfo.localMode) closePort();
    // The shell's own success or failure is not looked at.
    execProgram(shellProgram(), "");
    if (!doorInfo.localMode) openPort(doorInfo.comPort);
    restoreScreen();
}

void showHelp() {
    writeLine("");
    writeLine("Please wait...");
    saveScreen();
    consoleClearScreen();
    std::uint8_t foreground = localForeground;
    std::uint8_t background = localBackground;
    std::uint8_t consoleAttr = consoleTextAttr();

    const std::string rule(26, '\xC4');
    setLocalForeground(14);
    consoleWriteLine("\xDA" + rule + "\xBF");
    consoleWriteLine("\xB3 \xFE Help for Quillomarde \xFE \xB3");
    consoleWriteLine("\xC0" + rule + "\xD9");
    consoleWriteLine("");
    writeHelpKey("UP: ", "Temps + 2");
    writeHelpKey("DW: ", "Temps - 2");
    for (std::size_t i = 0; i < letterCount; ++i) {
        if (!hotkeyNames[i]) continue;
        writeHelpKey(std::string("ALT-") + static_cast<char>('A' + i) + ":  ", *hotkeyNames[i]);
    }
    consoleGotoXY(1, 20);
    setLocalForeground(10);
    consoleWrite("- Press [Enter] -");

    // Any key; an extended key is taken whole, so its scan code does not
    // reach the door afterwards.
    if (consoleReadKey() == 0 && consoleKeyPressed()) consoleReadKey();

    localForeground = foreground;
    localBackground = background;
    consoleSetTextAttr(consoleAttr);
    restoreScreen();
}

void showInformation() {
    showSystemInfo();
}
