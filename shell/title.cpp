#include "core/outside.h"

#include <cstdio>
#include <type_traits>

#include "core/field.h"
#include "state/appstate.h"
#include "state/strings.h"

namespace {

// The level's name from the string table; a level outside the three has none.
void LoadLevelName(char* name, int size)
{
    LoadStringA(app.hInstance, IDS_LEVEL_BEGINNER + app.level, name, size);
}

void SetTitle()
{
    SetWindowTextA(app.hFrameWnd, app.titleText);
}

}  // namespace

void ShowIdleTitle()
{
    // "Vitrel! - 上級" in the programs' own language; the format puts the name first.
    char format[STRING_SIZE], level[STRING_SIZE];
    LoadStringA(app.hInstance, IDS_IDLE_TITLE, format, sizeof format);
    LoadLevelName(level, sizeof level);
    snprintf(app.titleText, sizeof app.titleText, format, app.appTitle, level);
    SetTitle();
}

void ShowPlayTitle()
{
    // The level and the score as plain unsigned digits; no program name.
    const unsigned score = static_cast<std::make_unsigned_t<ScoreInt>>(currentField->score);
    char format[STRING_SIZE], level[STRING_SIZE];
    LoadStringA(app.hInstance, IDS_PLAY_TITLE, format, sizeof format);
    LoadLevelName(level, sizeof level);
    snprintf(app.titleText, sizeof app.titleText, format, level, score);
    SetTitle();
}
