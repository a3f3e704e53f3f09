// The resources of vitr32. Texts are UTF-16: every label is a u"" literal.
#define R(text) u"" text
// Same prefix as R, since UTF-16 holds both languages. The prefix is joined by literal
// concatenation, so the argument must be a string literal.
#define E(text) u"" text
// Has no prefix of its own: beside a u"" literal it takes that encoding, so it can stand inside
// R() or E().
#define MUSIC_KEY "B"
#include "resources/shared.inc"
#include "resources/strings.inc"
#include "resources/english.inc"
#include "dialogs/dialogs.h"

namespace {

// A label and its value share a row by having the same y. The label boxes (45 to 215) run under
// the value boxes (120 to 200), so a label's text must stay within 75 units.
const VtDialogItem versionItems[] = {
    {"STATIC", R("VT_ICON"), NO_ID, STATIC_ICON, 8, 8, 16, 16},
    {"STATIC", R("Vitrel for Win32"), NO_ID, STATIC_LEFT, 45, 5, 170, 8},
    {"STATIC", R("Version 1.00"), NO_ID, STATIC_LEFT, 45, 15, 170, 8},
    {"STATIC", R(""), NO_ID, STATIC_RULE, 45, 59, 170, 1},
    {"STATIC", R("全物理メモリ:"), NO_ID, STATIC_LEFT, 45, 85, 170, 8},
    {"STATIC", R("空き物理メモリ:"), NO_ID, STATIC_LEFT, 45, 95, 170, 8},
    {"STATIC", R("物理メモリ使用率:"), NO_ID, STATIC_LEFT, 45, 105, 170, 8},
    {"STATIC", R(""), ID_ABOUT_TOTAL_MEMORY, STATIC_RIGHT, 120, 85, 80, 8},
    {"STATIC", R(""), ID_ABOUT_FREE_MEMORY, STATIC_RIGHT, 120, 95, 80, 8},
    {"STATIC", R(""), ID_ABOUT_MEMORY_LOAD, STATIC_RIGHT, 120, 105, 80, 8},
    {"BUTTON", R("OK"), IDOK, BUTTON_DEFAULT, 184, 15, 30, 14},
};
// COUNT_OF follows the array when items are added or removed; the height does not: the last row
// ends at 105 + 8 = 113 of 120.
const VtDialogTemplate versionDialog = {DIALOG_STYLE, 10, 10, 220, 120,
                                        R("Vitrel for Win32 のバージョン情報"), versionItems,
                                        COUNT_OF(versionItems)};

// Here labels end where values begin, 45 + 105 = 150; values, rule and button all end at 240.
const VtDialogItem englishVersionItems[] = {
    {"STATIC", E("VT_ICON"), NO_ID, STATIC_ICON, 8, 8, 16, 16},
    {"STATIC", E("Vitrel for Win32"), NO_ID, STATIC_LEFT, 45, 5, 150, 8},
    {"STATIC", E("Version 1.00"), NO_ID, STATIC_LEFT, 45, 15, 150, 8},
    {"STATIC", E(""), NO_ID, STATIC_RULE, 45, 59, 195, 1},
    {"STATIC", E("Total physical memory:"), NO_ID, STATIC_LEFT, 45, 85, 105, 8},
    {"STATIC", E("Free physical memory:"), NO_ID, STATIC_LEFT, 45, 95, 105, 8},
    {"STATIC", E("Physical memory in use:"), NO_ID, STATIC_LEFT, 45, 105, 105, 8},
    {"STATIC", E(""), ID_ABOUT_TOTAL_MEMORY, STATIC_RIGHT, 150, 85, 90, 8},
    {"STATIC", E(""), ID_ABOUT_FREE_MEMORY, STATIC_RIGHT, 150, 95, 90, 8},
    {"STATIC", E(""), ID_ABOUT_MEMORY_LOAD, STATIC_RIGHT, 150, 105, 90, 8},
    {"BUTTON", E("OK"), IDOK, BUTTON_DEFAULT, 200, 15, 40, 14},
};
// Names its font, which the Japanese template leaves to the default.
const VtDialogTemplate englishVersionDialog = {ENGLISH_DIALOG, 10, 10, 250, 122,
                                               E("About Vitrel for Win32"), englishVersionItems,
                                               COUNT_OF(englishVersionItems), ENGLISH_FONT};

}  // namespace

#include "resources/table.inc"
