#include "core/outside.h"

#include <cstring>

#include "core/field.h"
#include "state/appstate.h"

namespace {
// The first character of each level's name; each is two bytes of the code page.
const char levelKanji[3][3] = {"初", "中", "上"};
}  // namespace

void ShowIdleTitle()
{
    // "Vitrel! - 上級" is the longest: 14 bytes and the terminator.
    size_t n = strnlen(app.appTitle, APP_TITLE_SIZE - 1);
    memcpy(app.titleText, app.appTitle, n);
    memcpy(app.titleText + n, " - ", 3);
    n += 3;
    memcpy(app.titleText + n, levelKanji[app.level], 2);
    n += 2;
    memcpy(app.titleText + n, "級", 3);  // two bytes and the terminator
    SetWindowTextA(app.hFrameWnd, app.titleText);
}

void ShowPlayTitle()
{
    memcpy(app.titleText, levelKanji[app.level], 2);
    memcpy(app.titleText + 2, "級 - ", 5);
    // The score as plain unsigned digits: at most 5 of them, so 14 bytes in all.
#ifdef VT_BUILD16
    unsigned score = (uint16_t)currentField->score;
#else
    unsigned score = (uint32_t)currentField->score;
#endif
    wsprintfA(app.titleText + 7, "%u", score);
    SetWindowTextA(app.hFrameWnd, app.titleText);
}
