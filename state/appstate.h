// The one program-wide state record.
#pragma once

#include "platform/winapi.h"
#include "state/native.h"

// Bits of appFlags. The word is never stored, so the values are each build's own.
constexpr NativeUint AF_VERSION_RESET = 0x0001;
constexpr NativeUint AF_WAVE_DEVICE = 0x0004;
constexpr NativeUint AF_MIDI_DEVICE = 0x0008;
constexpr NativeUint AF_WAVE_ON = 0x0010;
constexpr NativeUint AF_MIDI_ON = 0x0020;
constexpr NativeUint AF_MIDI_PLAYING = 0x0040;
constexpr NativeUint AF_INACTIVE = 0x0080;
constexpr NativeUint AF_EXPAND = 0x0100;
constexpr NativeUint AF_EXPAND_FITS = 0x0200;
constexpr NativeUint AF_TOPMOST = 0x0400;
#ifdef VT_BUILD16
constexpr NativeUint AF_HINT = 0x0800;
constexpr NativeUint AF_CHALLENGE = 0x1000;
#else
constexpr NativeUint AF_REFIT = 0x0800;
constexpr NativeUint AF_HINT = 0x1000;
constexpr NativeUint AF_CHALLENGE = 0x2000;
#endif

// The sound effects; state/effects.h tells each one's file and rule.
constexpr int SOUND_START = 0;
constexpr int SOUND_ERASE = 1;
constexpr int SOUND_OVER = 2;
constexpr int SOUND_COUNT = 3;

constexpr int LEVEL_BEGINNER = 0;
constexpr int LEVEL_INTERMEDIATE = 1;
constexpr int LEVEL_EXPERT = 2;
constexpr int LEVEL_COUNT = 3;
constexpr int MODE_COUNT = 2;
constexpr int HISCORE_PLACES = 5;

// Cell sizes in pixels: the normal one, and the enlarged one ExpandSize holds by default.
// An enlarged cell is 1 to EXPAND_SIZE_MAX pixels: 16 rows of the largest are as tall as a
// screen of 16384 pixels, and every size computed from it fits the 16-bit build's integers.
constexpr int CELL_SIZE = 32;
constexpr int EXPAND_SIZE_DEFAULT = 64;
constexpr int EXPAND_SIZE_MAX = 1024;

constexpr int APP_TITLE_SIZE = 12;
// The longest title of every language, in bytes, and its terminator: "Vitrel! - " and a
// level's name of up to 40 letters of two bytes each (Cyrillic in UTF-8).
constexpr int TITLE_TEXT_SIZE = 96;

struct AppState {
    // Handles and command line
    HINSTANCE hInstance;
    LPSTR commandLine;
    HMENU hMainMenu;
    HMENU hPopupMenu;
    HWND hFrameWnd;
    HWND hFieldWnd;

    NativeUint appFlags;

    // Level and geometry
    NativeInt level;
    NativeInt levelColours;
    NativeInt levelRows;
    NativeInt levelCols;
    NativeInt cellSize;
    NativeInt expandSize;
    NativeInt menuHeight;  // 32-bit build only
    NativeInt windowX;
    NativeInt windowY;

    // Paths and texts
    char patternPath[PATH_SIZE];
    char effectPath[SOUND_COUNT][PATH_SIZE];
    char musicPath[PATH_SIZE];
    char appTitle[APP_TITLE_SIZE];
    char titleText[TITLE_TEXT_SIZE];

    // Scores and game support
    HiscoreInt hiscore[MODE_COUNT][LEVEL_COUNT][HISCORE_PLACES];
    HiscoreInt lastScore;
    NativeInt newRank;
    uint32_t randomSeed;
    NativeInt lastEffect;

#ifdef VT_BUILD16
    // Callable instances of the dialog procedures
    FARPROC procHiscore;
    FARPROC procHelp;
    FARPROC procVersion;
#else
    // Open registry keys
    HKEY keyRoot;
    HKEY keySystem;
    HKEY keyOption;
    HKEY keyFiles;
    HKEY keyHiscore[MODE_COUNT];
#endif
};

extern AppState app;

// Sets or clears bits of appFlags.
inline void SetAppFlag(NativeUint flag, bool on)
{
    app.appFlags = static_cast<NativeUint>(on ? app.appFlags | flag : app.appFlags & ~flag);
}

// The mode index of the high-score tables: 1 in challenge mode, else 0.
inline int CurrentMode() { return (app.appFlags & AF_CHALLENGE) ? 1 : 0; }
