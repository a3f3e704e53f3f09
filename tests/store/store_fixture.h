// The settings and high-score tests run the store on the real layer: a fresh AppState with
// the program's own menus, a fresh data folder, and modal boxes answered through the hook.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/outside.h"
#include "platform/testhook.h"
#include "platform/winapi.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "store/hiscore.h"
#include "store/settings.h"
#include "tests/store/home.h"

void StartQt();

class StoreTest : public TempHome {
public:
    static void SetUpTestSuite() { StartQt(); }

protected:
    char emptyCommandLine[1] = "";
    HWND frame = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x5A5A0));

    void SetUp() override
    {
        TempHome::SetUp();
        FreshRun();
        vt::test::ClearModalHandlers();
        vt::test::ClearModalLog();
    }
    void TearDown() override
    {
        DropMenus();
        vt::test::ClearModalHandlers();
        TempHome::TearDown();
    }

    // The state of a new run of the program: all zero, the menus straight from the resources.
    void FreshRun()
    {
        DropMenus();
        std::memset(&app, 0, sizeof app);
        app.hMainMenu = LoadMenuA(nullptr, "VT_MENU");
        app.hPopupMenu = LoadMenuA(nullptr, "VT_POPUP");
        ASSERT_NE(app.hMainMenu, nullptr);
        ASSERT_NE(app.hPopupMenu, nullptr);
        app.commandLine = emptyCommandLine;
    }
    void DropMenus()
    {
        if (app.hMainMenu)
            DestroyMenu(app.hMainMenu);
        if (app.hPopupMenu)
            DestroyMenu(app.hPopupMenu);
        app.hMainMenu = app.hPopupMenu = nullptr;
    }

    enum class Mark { Absent, Off, On };
    static Mark MarkOf(HMENU menu, UINT id)
    {
        UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
        if (state == 0xFFFFFFFF)
            return Mark::Absent;
        return (state & MF_CHECKED) ? Mark::On : Mark::Off;
    }
    // The marks of the items LoadSettings may check, as "id:main/popup" with 1 for checked,
    // 0 for not and - where the menu has no such item.
    static std::string Marks()
    {
        std::string out;
        for (UINT id : {IDM_NORMAL, IDM_CHALLENGE, IDM_BEGINNER, IDM_INTERMEDIATE, IDM_EXPERT,
                        IDM_HINT, IDM_EXPAND, IDM_TOPMOST, IDM_SOUND, IDM_MUSIC}) {
            auto c = [&](HMENU m) {
                Mark k = MarkOf(m, id);
                return k == Mark::Absent ? '-' : k == Mark::On ? '1' : '0';
            };
            out += std::to_string(id) + ":" + c(app.hMainMenu) + c(app.hPopupMenu) + " ";
        }
        return out;
    }
    // Builds the same text from wanted marks: the ids listed are checked in both menus
    // (sound and music exist only in the menu bar).
    static std::string MarksWith(std::initializer_list<UINT> on)
    {
        std::string out;
        for (UINT id : {IDM_NORMAL, IDM_CHALLENGE, IDM_BEGINNER, IDM_INTERMEDIATE, IDM_EXPERT,
                        IDM_HINT, IDM_EXPAND, IDM_TOPMOST, IDM_SOUND, IDM_MUSIC}) {
            bool checked = std::find(on.begin(), on.end(), id) != on.end();
            char c = checked ? '1' : '0';
            bool barOnly = id == IDM_SOUND || id == IDM_MUSIC;
            out += std::to_string(id) + ":" + c + (barOnly ? '-' : c) + " ";
        }
        return out;
    }
};
