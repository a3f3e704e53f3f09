// The resources of vitr. Texts are bytes of the Japanese code page: plain "" literals.
#define R(text) text
#define MUSIC_KEY "M"
#include "resources/shared.inc"
#include "resources/strings.inc"
#include "resources/english.inc"
#include "dialogs/dialogs.h"

namespace {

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
const VtDialogTemplate versionDialog = {DIALOG_STYLE, 10, 10, 220, 120,
                                        R("Vitrel for Windows のバージョン情報"), versionItems,
                                        COUNT_OF(versionItems)};

const VtDialogItem englishVersionItems[] = {
    {"STATIC", R("VT_ICON"), NO_ID, STATIC_ICON, 8, 8, 16, 16},
    {"STATIC", R("Vitrel for Windows"), NO_ID, STATIC_LEFT, 45, 5, 150, 8},
    {"STATIC", R("Version 1.00"), NO_ID, STATIC_LEFT, 45, 15, 150, 8},
    {"STATIC", R(""), NO_ID, STATIC_RULE, 45, 59, 195, 1},
    {"STATIC", R(""), ID_ABOUT_MODE, STATIC_LEFT, 45, 85, 195, 8},
    {"STATIC", R("Memory:"), NO_ID, STATIC_LEFT, 45, 95, 85, 8},
    {"STATIC", R("System resources:"), NO_ID, STATIC_LEFT, 45, 105, 85, 8},
    // Free memory reaches the dialog's right margin: "999,999,999 KB free" fits.
    {"STATIC", R(""), ID_ABOUT_FREE_SPACE, STATIC_LEFT, 130, 95, 115, 8},
    {"STATIC", R(""), ID_ABOUT_RESOURCES, STATIC_LEFT, 130, 105, 110, 8},
    {"BUTTON", R("OK"), IDOK, BUTTON_DEFAULT, 200, 15, 40, 14},
};
const VtDialogTemplate englishVersionDialog = {ENGLISH_DIALOG, 10, 10, 250, 122,
                                               R("About Vitrel for Windows"), englishVersionItems,
                                               COUNT_OF(englishVersionItems), ENGLISH_FONT};

// Japanese first: the programs' own language, and what a lookup falls back to.
constexpr LANGID JA = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID EN = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
const VtResource entries[] = {
    {VT_RT_MENU, "VT_MENU", menuBar, COUNT_OF(menuBar), JA},
    {VT_RT_MENU, "VT_POPUP", popupMenu, COUNT_OF(popupMenu), JA},
    {VT_RT_ACCEL, "VT_ACCEL", accelerators, COUNT_OF(accelerators), JA},
    {VT_RT_DIALOG, "VT_HISCORE", &hiscoreDialog, 1, JA},
    {VT_RT_DIALOG, "VT_PLAY", &playDialog, 1, JA},
    {VT_RT_DIALOG, "VT_INFO", &infoDialog, 1, JA},
    {VT_RT_DIALOG, "VT_VERSION", &versionDialog, 1, JA},
    {VT_RT_ICON, "VT_ICON", &icon, 1, JA},
    {VT_RT_STRING, nullptr, japaneseStrings, COUNT_OF(japaneseStrings), JA},
    {VT_RT_MENU, "VT_MENU", englishMenuBar, COUNT_OF(englishMenuBar), EN},
    {VT_RT_MENU, "VT_POPUP", englishPopupMenu, COUNT_OF(englishPopupMenu), EN},
    {VT_RT_DIALOG, "VT_HISCORE", &englishHiscoreDialog, 1, EN},
    {VT_RT_DIALOG, "VT_PLAY", &englishPlayDialog, 1, EN},
    {VT_RT_DIALOG, "VT_INFO", &englishInfoDialog, 1, EN},
    {VT_RT_DIALOG, "VT_VERSION", &englishVersionDialog, 1, EN},
    {VT_RT_STRING, nullptr, englishStrings, COUNT_OF(englishStrings), EN},
};

}  // namespace

extern const VtResourceTable vtResources = {entries, COUNT_OF(entries)};
