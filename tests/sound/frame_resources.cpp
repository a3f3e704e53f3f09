// The menu bar of the frame tests: the two sound switches, in the build's text form.
#include "platform/winapi.h"
#include "state/commands.h"

#ifdef VT_BUILD16
#define R(text) text
#else
#define R(text) u"" text
#endif

namespace {
const VtMenuEntry bar[] = {
    {MF_POPUP | MF_END, 0, R("カスタマイズ")},
    {0, IDM_MUSIC, R("ＢＧＭ")},
    {MF_END, IDM_SOUND, R("効果音")},
};
const VtResource entries[] = {{VT_RT_MENU, "VT_MENU", bar, 3}};
}  // namespace

extern const VtResourceTable vtResources = {entries, 1};
