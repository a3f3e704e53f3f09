// Identifiers of the program's string table (resources/strings.inc, one table a language).
// The game loads every text a player reads with LoadStringA; none is written in its code.
#pragma once

#include "platform/winapi.h"

// The program's name: the title and the caption of every message box.
constexpr UINT IDS_APP_TITLE = 1;            // "Vitrel"
constexpr UINT IDS_APP_TITLE_CHALLENGE = 2;  // "Vitrel!", in challenge mode

// The levels' names; IDS_LEVEL_BEGINNER + level names a level.
constexpr UINT IDS_LEVEL_BEGINNER = 10;
constexpr UINT IDS_LEVEL_INTERMEDIATE = 11;
constexpr UINT IDS_LEVEL_EXPERT = 12;
// The frame's titles: "%s - %s" of the program's name and the level, "%s - %u" of the level
// and the score.
constexpr UINT IDS_IDLE_TITLE = 20;
constexpr UINT IDS_PLAY_TITLE = 21;

// Messages.
constexpr UINT IDS_NO_TIMER = 30;
constexpr UINT IDS_CANNOT_OPEN_FILE = 31;
constexpr UINT IDS_CANNOT_READ_FILE = 32;
constexpr UINT IDS_NO_MEMORY = 33;
constexpr UINT IDS_WRONG_FORMAT = 34;
constexpr UINT IDS_CHOOSE_START_PATTERN = 35;
constexpr UINT IDS_NO_PATTERN_QUITTING = 36;
constexpr UINT IDS_PATTERN_NOT_CHANGED = 37;
constexpr UINT IDS_QUIT_DURING_GAME = 38;
constexpr UINT IDS_VERSION_RESET = 39;
constexpr UINT IDS_RESET_SCORES = 40;

// The high-score dialog's title in each mode.
constexpr UINT IDS_HISCORE_NORMAL = 45;
constexpr UINT IDS_HISCORE_CHALLENGE = 46;
// The mark before the score just made, and its space.
constexpr UINT IDS_NEW_ENTRY_MARK = 47;

// The file chooser's titles and filter names.
constexpr UINT IDS_CHOOSE_PATTERN = 50;
constexpr UINT IDS_CHANGE_PATTERN = 51;
constexpr UINT IDS_CHANGE_MUSIC = 52;
constexpr UINT IDS_BITMAP_FILES = 53;
constexpr UINT IDS_MIDI_FILES = 54;

// The About box's units and words. The 32-bit box: " KB" after a figure, " %" after the share
// in use. The 16-bit box: free memory in " KB ... TB" (IDS_FREE_KB + the step), the mode,
// and the free resources as "%u%% ...".
constexpr UINT IDS_UNIT_KB = 60;
constexpr UINT IDS_UNIT_PERCENT = 61;
constexpr UINT IDS_FREE_KB = 62;
constexpr UINT IDS_FREE_MB = 63;
constexpr UINT IDS_FREE_GB = 64;
constexpr UINT IDS_FREE_TB = 65;
constexpr UINT IDS_MODE_UNKNOWN = 66;
constexpr UINT IDS_MODE_REAL = 67;
constexpr UINT IDS_MODE_ENHANCED = 68;
constexpr UINT IDS_RESOURCES_FREE = 69;

// The longest string of every language in bytes, with its terminator: the size of a buffer
// that holds any of them whole. A sentence of 150 letters in a script of two or three bytes a
// letter in UTF-8 (Cyrillic, Greek; Chinese and Korean take fewer letters) fits.
constexpr int STRING_SIZE = 384;

// appTitle: the program's name, "Vitrel!" in challenge mode.
void LoadAppTitle(bool challenge);
// A file chooser's filter of one pair: the string's name, then the pattern ("*.bmp"), each
// with its terminator, and the terminator of the list; cut to size like a string.
constexpr int FILTER_SIZE = STRING_SIZE + 16;
void LoadFilter(UINT nameId, const char* pattern, char* filter, int size);
// A message box with the string's text, captioned with appTitle; returns its answer.
int ShowMessage(HWND owner, UINT textId, UINT type);
