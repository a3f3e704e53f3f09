// The UI tests' own resource table (T_MENU, T_POPUP, T_ACCEL, T_DIALOG, T_ICON) and CP932 texts.
#pragma once

#include <cstddef>

#include "platform/winapi.h"

enum : WORD {
    T_START = 1,
    T_NORMAL = 2,
    T_HINT = 7,
    T_SOUND = 13,
    T_EXIT = 16,
    T_HOWTO = 17,
    T_SCORE = 201,
    T_RESET = 217,
};

// A second table, of resources in several languages, and its string ids.
extern const VtResourceTable kLanguageTable;
enum : UINT { L_LEVEL = 1, L_FILTER = 2, L_ONLY_JAPANESE = 3, L_EMPTY = 4, L_ONLY_FRENCH = 5 };

extern const char kCpScore[];        // "☆ 12345"
extern const char kCpTitle[];        // "ハイスコア - チャレンジ"
extern const char kCpMessage[];      // "ファイルがオープンできません。"
extern const char kCpCaption[];      // "Vitrel!"
extern const char kCpHalfWidth[];    // "ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)"
extern const char kCpFilter[];       // one pair and the closing empty string
extern const size_t kCpFilterSize;
extern const char kCpChooserTitle[];  // "模様の選択"
