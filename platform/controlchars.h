// The control characters of code page 437 that the program acts on, by name.
#pragma once

constexpr char ctrlA = 1;
constexpr char ctrlC = 3;
constexpr char bell = 7;
constexpr char backspace = 8;
constexpr char tab = 9;
constexpr char lineFeed = 10;
constexpr char ctrlK = 11;
constexpr char formFeed = 12;
constexpr char carriageReturn = 13;
constexpr char ctrlN = 14;
constexpr char ctrlS = 19;
constexpr char ctrlZ = 26;
constexpr char escape = 27;
