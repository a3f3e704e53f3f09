// A small stand-in for the window system and the other folders the shell calls: a frame
// with a border, title and menu bar of known sizes, two menus that keep their item states,
// and one log of the calls that matter (messages to the field, settings written, sound,
// dialogs, z-order), so a test can check what a command did and in which order.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/winapi.h"
#include "store/settings.h"

struct FakeWin {
    std::vector<std::string> log;

    // Menu item states: CheckMenuItem and EnableMenuItem flags by (menu, id).
    std::map<std::pair<HMENU, UINT>, UINT> checked;
    std::map<std::pair<HMENU, UINT>, UINT> grayed;

    // Screen and frame metrics; the real menu bar may be taller than app.menuHeight.
    int screenWidth = 1920;
    int screenHeight = 1080;
    int caption = 23;
    int menuBar = 20;
    int border = 3;
    RECT frame = {0, 0, 0, 0};  // window rectangle of the frame
    RECT field = {0, 0, 0, 0};  // client rectangle of the field
    bool iconic = false;
    bool frameAlive = true;
    bool sendSizeOnMove = true;  // MoveWindow of the frame sends WM_SIZE and WM_MOVE

    std::string title;  // bytes of the last SetWindowText of the frame
    LRESULT queryEndAnswer = 1;
    std::string mciAnswer = "true";
    MCIERROR mciResult = 0;
    int chooseMusicResult = 0;
    bool fieldClosesFrame = false;  // the field's creation destroys the frame

    // The information dialogs: the profile's separator (none: the entry is missing), the
    // memory figures, the 16-bit mode flags, and the texts set in the dialog's controls.
    const char* sThousand = nullptr;
    uint64_t totalPhys = 0, availPhys = 0;
    DWORD winFlags = 0;
    SIZE_T freeSpace = 0;
    UINT freeResources = 0;
    std::map<int, std::string> items;

    void reset();
    bool isChecked(HMENU menu, UINT id) const;
    bool isGrayed(HMENU menu, UINT id) const;
    // The log entries that start with one of the prefixes, in order.
    std::vector<std::string> only(std::initializer_list<const char*> prefixes) const;
    bool contains(const std::string& entry) const;
};

extern FakeWin fake;

HWND FakeFrame();
HWND FakeField();
HMENU FakeMainMenu();
HMENU FakePopupMenu();
// Puts the record in a state as after the settings were loaded: beginner level, normal
// mode, menus as handles of this double, frame 448 x 320 client at (100, 50).
void ResetApp();
const char* SettingName(Setting s);
