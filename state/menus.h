// The check marks and greyed items of the menu bar and the popup menu follow the program's
// state, and this is their one owner: the other folders change the state (appFlags, the level)
// or find what is true (a device that cannot play), and ask for the part of the menus that
// shows it. An item that both menus have is set in both; the music and sound switches are
// the menu bar's only.
#pragma once

#include "platform/winapi.h"

// After the settings are loaded. The menus come without marks: the marks that are on are set.
void ShowSettingsInMenus();
// After a command: the mode's two items; the level's item, the previous one cleared.
void ShowModeInMenus();
void ShowLevelInMenus(int previous);
// After a command: the mark of a switch (IDM_HINT, IDM_EXPAND, IDM_TOPMOST, IDM_MUSIC,
// IDM_SOUND) from its flag.
void ShowSwitchInMenus(UINT id);
// The enlarge command is greyed while the enlarged display does not fit the screen.
void ShowExpandFitInMenus();
// Whether the device behind a switch (IDM_SOUND: the wave device; IDM_MUSIC: the music
// file's) can play: one that cannot greys its switch for the rest of the run.
void ShowDeviceInMenus(UINT id, bool canPlay);
