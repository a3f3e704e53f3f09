// The resource table of the UI tests, in the build's own text form, and CP932 test texts.
// Compiled with the program's code page, without Qt.
#include "tests/platform/ui_resources.h"

#ifdef VT_BUILD16
// Holds constant data only: menus, accelerators, dialogs, icons and strings, reached through the
// rows of two resource tables, and narrow texts for calls that take bytes. The rows point at the
// arrays above them, so an array and its count must change together. Texts inside the tables pass
// through R and so take the form of the build, narrow in the 16-bit one and UTF-16 otherwise,
// while the kCp texts are narrow in both.
#define R(text) text
#else
// The prefix of the empty literal carries over to the narrow literals joined to it, AK's pieces
// included, so the whole text becomes char16_t.
#define R(text) u"" text
#endif
// The pieces stay separate literals because a hex escape swallows the hex digits after it: \x1e
// written directly before an A would be read as the single escape \x1eA.
#define AK(latin, kana) "(" "\x1e" latin "\x1f" kana ")"

namespace {

// The tree is flat: MF_POPUP opens a level whose entries follow, and MF_END closes the current
// one. T_HINT ends the options popup, T_EXIT right after it ends the game popup, and the help
// popup is the last on the bar.
const VtMenuEntry barEntries[] = {
    {MF_POPUP, 0, R("ゲーム" AK("G", "ｹ"))},
    {0, T_START, R("スタート" AK("N", "ｽ") "\tRet")},
    {MF_SEPARATOR, 0, R("")},
    {MF_POPUP, 0, R("オプション" AK("O", "ｵ"))},
    {0, T_NORMAL, R("ノーマル" AK("R", "ﾉ"))},
    {MF_END, T_HINT, R("ヒント表示" AK("H", "ﾋ"))},
    {MF_END, T_EXIT, R("終了" AK("X", "ｼ"))},
    {MF_POPUP | MF_END, 0, R("ヘルプ" AK("H", "ﾍ"))},
    {0, T_HOWTO, R("遊びかた" AK("P", "ｱ") "...\tHelp")},
    {MF_END, T_SOUND, R("効果音&音楽" AK("S", "ｺ"))},
};

const VtMenuEntry popupEntries[] = {
    {MF_POPUP | MF_END, 0, R("ゲーム" AK("G", "ｹ"))},
    {0, T_START, R("スタート" AK("N", "ｽ") "\tRet")},
    {MF_SEPARATOR, 0, R("")},
    {0, T_HINT, R("ヒント表示" AK("H", "ﾋ"))},
    {MF_END, T_EXIT, R("終了" AK("X", "ｼ"))},
};

// Each command has two keys, and FACCEL_END stands on the last row only.
const VtAccelEntry accelEntries[] = {
    {FVIRTKEY, VK_F1, T_HOWTO},
    {FVIRTKEY, VK_END, T_HOWTO},
    {FVIRTKEY, VK_F2, T_START},
    {FVIRTKEY | FACCEL_END, VK_RETURN, T_START},
};

constexpr DWORD LEFT = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD RIGHT = WS_CHILD | WS_VISIBLE | SS_RIGHT;

// The order matters: ui_resource_test.cpp reads the reset button as items[5]. The icon item
// carries the name of an icon resource as its text.
const VtDialogItem testItems[] = {
    {"STATIC", R("初級"), 0xFFFF, LEFT, 45, 5, 20, 12},
    {"STATIC", R(""), T_SCORE, RIGHT, 25, 15, 35, 12},
    {"STATIC", R(""), 0xFFFF, WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 10, 69, 130, 1},
    {"STATIC", R("T_ICON"), 0xFFFF, WS_CHILD | WS_VISIBLE | SS_ICON, 8, 40, 16, 16},
    {"BUTTON", R("OK"), IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 15, 88, 50, 14},
    {"BUTTON", R("ﾘｾｯﾄ" AK("R", "ﾘ")), T_RESET, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 85, 88, 50, 14},
};
const VtDialogTemplate testDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     10, 10, 150, 105, R("ハイスコア"), testItems,
                                     sizeof testItems / sizeof testItems[0]};

// Colours are 0xRRGGBB without alpha; digit 3 gives 0xFF0000, which the icon test reads back as
// 0xFFFF0000.
const uint32_t iconPalette[16] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF,
                                  0x00FFFF, 0xFFFFFF, 0x808080, 0x800000, 0x008000, 0x000080,
                                  0x808000, 0x800080, 0x008080, 0xC0C0C0};
// Each character is a palette index in hex, so the pixel in column x has colour x modulo 16;
// column 31 holds F and gives entry 15. The second half repeats the digits in upper case.
const char* const iconRows[32] = {
#define ROW "0123456789abcdef0123456789ABCDEF"
    ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW,
    ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW,
#undef ROW
};
const VtIconImage testIcon = {32, 32, iconPalette, iconRows};
// Size and row lengths are right; only the g, which is no hex digit, makes the icon fail to load.
const char* const brokenRows[2] = {"01", "0g"};
const VtIconImage brokenIcon = {2, 2, iconPalette, brokenRows};

// The dialog stands here twice, once by name and once as "#300", the form that
// MAKEINTRESOURCEA(300) finds.
const VtResource entries[] = {
    {VT_RT_MENU, "T_MENU", barEntries, sizeof barEntries / sizeof barEntries[0]},
    {VT_RT_MENU, "T_POPUP", popupEntries, sizeof popupEntries / sizeof popupEntries[0]},
    {VT_RT_ACCEL, "T_ACCEL", accelEntries, sizeof accelEntries / sizeof accelEntries[0]},
    {VT_RT_DIALOG, "T_DIALOG", &testDialog, 1},
    {VT_RT_DIALOG, "#300", &testDialog, 1},
    {VT_RT_ICON, "T_ICON", &testIcon, 1},
    {VT_RT_ICON, "T_BROKEN", &brokenIcon, 1},
};

}  // namespace

// A const at namespace scope is local to its file unless declared extern.
extern const VtResourceTable vtResources = {entries, sizeof entries / sizeof entries[0]};

// Resources in languages: the Japanese ones, English translations of some, a French one the
// layer never chooses, a neutral one, and templates with a font of their own.
namespace {

// MAKELANGID puts the sublanguage above the low ten bits: JA is 0x0411, EN 0x0409 and EN_GB
// 0x0809, so the last two share only their primary language.
constexpr LANGID JA = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID EN = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
constexpr LANGID EN_GB = MAKELANGID(LANG_ENGLISH, 0x02);
constexpr LANGID FR = MAKELANGID(0x0C, SUBLANG_DEFAULT);

// L_EMPTY is present with an empty text, which differs from an id that has no row, such as
// L_ONLY_FRENCH.
const VtStringEntry japaneseStrings[] = {
    {L_LEVEL, R("初級")},
    {L_FILTER, R("ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)")},
    {L_ONLY_JAPANESE, R("ｶﾅ漢字A")},
    {L_EMPTY, R("")},
};
const VtStringEntry englishStrings[] = {
    {L_LEVEL, R("Beginner")},
    {L_FILTER, R("Bitmaps (*.BMP)")},
};
const VtStringEntry frenchStrings[] = {
    {L_LEVEL, R("Debutant")},
    {L_ONLY_FRENCH, R("Seulement")},
};

const VtMenuEntry japaneseMenu[] = {{MF_POPUP | MF_END, 0, R("ゲーム" AK("G", "ｹ"))},
                                    {MF_END, T_START, R("スタート" AK("N", "ｽ"))}};
const VtMenuEntry englishMenu[] = {{MF_POPUP | MF_END, 0, R("&Game")},
                                   {MF_END, T_START, R("&Start\tF2")}};
const VtMenuEntry frenchMenu[] = {{MF_POPUP | MF_END, 0, R("&Jeu")}, {MF_END, T_START, R("&Jouer")}};

// Three templates share these items with a literal count of 2, to be changed with the rows.
const VtDialogItem fontedItems[] = {
    {"STATIC", R("Score:"), T_SCORE, LEFT, 10, 20, 40, 8},
    {"BUTTON", R("&Reset"), T_RESET, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 40, 50, 14},
};
constexpr DWORD FONTED = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION;
// Differs from the large one only in title and point size, so a difference in their layout comes
// from the font.
const VtDialogTemplate smallFontDialog = {FONTED, 10, 10, 120, 60, R("Small"), fontedItems, 2,
                                          "DejaVu Sans", 8};
const VtDialogTemplate largeFontDialog = {FONTED, 10, 10, 120, 60, R("Large"), fontedItems, 2,
                                          "DejaVu Sans", 16};
// DS_SETFONT left out: the font fields are not read and the system font's units hold.
const VtDialogTemplate unflaggedDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION, 10, 10, 120, 60,
                                          R("System"), fontedItems, 2, "DejaVu Sans", 16};

// The French rows come first, so taking the first match would show. The English strings are EN_GB
// but the menu is EN, so an exact language match would miss one of them.
const VtResource languageEntries[] = {
    {VT_RT_STRING, nullptr, frenchStrings, 2, FR},
    {VT_RT_MENU, "L_MENU", frenchMenu, 2, FR},
    {VT_RT_STRING, nullptr, japaneseStrings, 4, JA},
    {VT_RT_MENU, "L_MENU", japaneseMenu, 2, JA},
    {VT_RT_STRING, nullptr, englishStrings, 2, EN_GB},
    {VT_RT_MENU, "L_MENU", englishMenu, 2, EN},
    {VT_RT_DIALOG, "L_NEUTRAL", &testDialog, 1},
    {VT_RT_DIALOG, "L_SMALL", &smallFontDialog, 1, EN},
    {VT_RT_DIALOG, "L_LARGE", &largeFontDialog, 1, EN},
    {VT_RT_DIALOG, "L_UNFLAGGED", &unflaggedDialog, 1, EN},
};

}  // namespace

extern const VtResourceTable kLanguageTable = {languageEntries,
                                               sizeof languageEntries / sizeof languageEntries[0]};

// These definitions have external linkage only through the extern declarations in the included
// header.
const char kCpScore[] = "☆ 12345";
const char kCpTitle[] = "ハイスコア - チャレンジ";
const char kCpMessage[] = "ファイルがオープンできません。";
const char kCpCaption[] = "Vitrel!";
const char kCpHalfWidth[] = "ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)";
const char kCpFilter[] = "ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)\0*.bmp\0";
// Taken here because the header declares the array without a bound, and strlen would stop at the
// first zero. In CP932 it is 16 + 1 + 5 + 1 + 1 = 24 bytes, the last being the literal's own
// terminator.
const size_t kCpFilterSize = sizeof kCpFilter;
const char kCpChooserTitle[] = "模様の選択";
