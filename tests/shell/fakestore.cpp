// The settings store and the high-score table, as far as the shell calls them.
#include "tests/shell/fakewin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "shell/frame.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "state/dialogbox.h"
#include "store/hiscore.h"

// ---- settings, sound, high scores, field: the other folders ----
void LoadSettings(HWND frame)
{
    fake.log.push_back("LoadSettings");
    app.hFrameWnd = frame;
}
void WriteSetting(Setting s, LONG value)
{
    fake.log.push_back(std::string("WriteSetting(") + SettingName(s) + "," + std::to_string(value) + ")");
}
void WriteSettingText(Setting s, LPCSTR text)
{
    fake.log.push_back(std::string("WriteSetting(") + SettingName(s) + "," + text + ")");
}
void RecordHiscore() {}
INT_PTR HISCOREWNDPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
// As the store's: the dialog with the procedure, or its instance in the 16-bit build.
void ShowHiscoreDialog(HWND owner) { OpenDialog("VT_HISCORE", owner, Procedure::Hiscore, HISCOREWNDPROC); }
