// The resources of vitr. The Japanese texts are bytes of the Japanese code page: plain ""
// literals.
#define R(text) text
// The English texts are UTF-8, the code page of every interface but the Japanese (u8
// literals are plain chars here: -fno-char8_t).
#define E(text) u8"" text
// R and this key come before the includes because a macro is expanded only in text that follows
// its definition. The key differs between the two programs: "M" here, "B" in vitr32.
#define MUSIC_KEY "M"
#include "resources/shared.inc"
#include "resources/strings.inc"
#include "resources/english.inc"
#include "dialogs/dialogs.h"

namespace {

// The last four numbers are left, top, width and height. A label's box runs on beneath its
// value's: the memory label spans 45 to 215 while its value starts at 120, so label text has 75
// units before the two meet. Empty items with their own ID show nothing until code sets their
// text.
const VtDialogItem versionItems[] = {
    {"STATIC", R("VT_ICON"), NO_ID, STATIC_ICON, 8, 8, 16, 16},
    {"STATIC", R("Vitrel for Windows"), NO_ID, STATIC_LEFT, 45, 5, 170, 8},
    {"STATIC", R("Version 1.00"), NO_ID, STATIC_LEFT, 45, 15, 170, 8},
    {"STATIC", R(""), NO_ID, STATIC_RULE, 45, 59, 170, 1},
    {"STATIC", R(""), ID_ABOUT_MODE, STATIC_LEFT, 45, 85, 170, 8},
    {"STATIC", R("メモリ:"), NO_ID, STATIC_LEFT, 45, 95, 170, 8},
    {"STATIC", R("システム リソース:"), NO_ID, STATIC_LEFT, 45, 105, 170, 8},
    // Free memory reaches the dialog's right margin: "999,999,999 KB 使用可能" fits.
    {"STATIC", R(""), ID_ABOUT_FREE_SPACE, STATIC_LEFT, 120, 95, 95, 8},
    {"STATIC", R(""), ID_ABOUT_RESOURCES, STATIC_LEFT, 120, 105, 80, 8},
    {"BUTTON", R("OK"), IDOK, BUTTON_DEFAULT, 184, 15, 30, 14},
};
// The item count comes from the array, so an added row needs no second edit, but it must fit the
// height of 120: the lowest row ends at 105 + 8 = 113.
const VtDialogTemplate versionDialog = {DIALOG_STYLE, 10, 10, 220, 120,
                                        R("Vitrel for Windows のバージョン情報"), versionItems,
                                        COUNT_OF(versionItems)};

const VtDialogItem englishVersionItems[] = {
    {"STATIC", E("VT_ICON"), NO_ID, STATIC_ICON, 8, 8, 16, 16},
    {"STATIC", E("Vitrel for Windows"), NO_ID, STATIC_LEFT, 45, 5, 150, 8},
    {"STATIC", E("Version 1.00"), NO_ID, STATIC_LEFT, 45, 15, 150, 8},
    {"STATIC", E(""), NO_ID, STATIC_RULE, 45, 59, 195, 1},
    {"STATIC", E(""), ID_ABOUT_MODE, STATIC_LEFT, 45, 85, 195, 8},
    {"STATIC", E("Memory:"), NO_ID, STATIC_LEFT, 45, 95, 85, 8},
    {"STATIC", E("System resources:"), NO_ID, STATIC_LEFT, 45, 105, 85, 8},
    // Free memory reaches the dialog's right margin: "999,999,999 KB free" fits.
    {"STATIC", E(""), ID_ABOUT_FREE_SPACE, STATIC_LEFT, 130, 95, 115, 8},
    {"STATIC", E(""), ID_ABOUT_RESOURCES, STATIC_LEFT, 130, 105, 110, 8},
    {"BUTTON", E("OK"), IDOK, BUTTON_DEFAULT, 200, 15, 40, 14},
};
const VtDialogTemplate englishVersionDialog = {ENGLISH_DIALOG, 10, 10, 250, 122,
                                               E("About Vitrel for Windows"), englishVersionItems,
                                               COUNT_OF(englishVersionItems), ENGLISH_FONT};

}  // namespace

#include "resources/table.inc"
