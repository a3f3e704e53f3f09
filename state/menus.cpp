/*
 * Carries the flags and level held in app over to the check marks and greyed items of two menus. A
 * table ties each switch command to its flag, and check marks go through Mark, which touches the
 * popup only for items flagged as being there.
 */
#include "state/menus.h"

#include "state/appstate.h"
#include "state/commands.h"

namespace {

struct Switch {
    UINT id;
    NativeUint flag;
    bool inPopup;
};
const Switch switches[] = {
    {IDM_HINT, AF_HINT, true},          {IDM_EXPAND, AF_EXPAND, true},
    {IDM_TOPMOST, AF_TOPMOST, true},    {IDM_MUSIC, AF_MIDI_ON, false},
    {IDM_SOUND, AF_WAVE_ON, false},
};

void Mark(const Switch& s, bool on)
{
    const UINT flags = MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(app.hMainMenu, s.id, flags);
    if (s.inPopup)
        CheckMenuItem(app.hPopupMenu, s.id, flags);
}

// The mode's and the levels' items are in both menus.
void MarkInBoth(UINT id, bool on) { Mark({id, 0, true}, on); }

bool IsOn(const Switch& s) { return (app.appFlags & s.flag) != 0; }

}  // namespace

void ShowSettingsInMenus()
{
    for (const Switch& s : switches)
        if (IsOn(s))
            Mark(s, true);
    // Level 2 gives 4 + 2 = 6, IDM_EXPERT; a level of 3 would mark IDM_HINT instead.
    MarkInBoth(IDM_BEGINNER + app.level, true);
    MarkInBoth((app.appFlags & AF_CHALLENGE) ? IDM_CHALLENGE : IDM_NORMAL, true);
}

void ShowModeInMenus()
{
    const bool challenge = (app.appFlags & AF_CHALLENGE) != 0;
    MarkInBoth(IDM_NORMAL, !challenge);
    MarkInBoth(IDM_CHALLENGE, challenge);
}

void ShowLevelInMenus(int previous)
{
    // Clearing comes first, so the item stays marked when previous equals the current level.
    MarkInBoth(IDM_BEGINNER + previous, false);
    MarkInBoth(IDM_BEGINNER + app.level, true);
}

void ShowSwitchInMenus(UINT id)
{
    // An id without a row in the table changes nothing.
    for (const Switch& s : switches)
        if (s.id == id)
            Mark(s, IsOn(s));
}

void ShowExpandFitInMenus()
{
    const UINT state = MF_BYCOMMAND | ((app.appFlags & AF_EXPAND_FITS) ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(app.hMainMenu, IDM_EXPAND, state);
    EnableMenuItem(app.hPopupMenu, IDM_EXPAND, state);
}

void ShowDeviceInMenus(UINT id, bool canPlay)
{
    if (!canPlay)
        EnableMenuItem(app.hMainMenu, id, MF_BYCOMMAND | MF_GRAYED);
}
