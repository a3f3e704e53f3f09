// The commands and the frame's moves with the real settings store: what each build keeps
// on disk, in the registry hive or in VITR.INI of a fresh data folder.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/command.h"
#include "shell/frame.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "store/settings.h"
#include "tests/shell/fakewin.h"

namespace {

struct Where {
#ifdef VT_BUILD16
    const char* section;
    const char* key;
#else
    HKEY AppState::*handle;
    const char* name;
#endif
};

std::string Stored(const Where& w)
{
#ifdef VT_BUILD16
    char text[300] = "";
    GetPrivateProfileStringA(w.section, w.key, "(none)", text, sizeof text, "VITR.INI");
    return text;
#else
    BYTE data[300] = {};
    DWORD type = 0, size = sizeof data;
    if (RegQueryValueExA(app.*w.handle, w.name, nullptr, &type, data, &size) != ERROR_SUCCESS)
        return "(none)";
    if (type == REG_DWORD)
        return std::to_string(*reinterpret_cast<DWORD*>(data));
    return std::string(reinterpret_cast<char*>(data));
#endif
}

#ifdef VT_BUILD16
#define AT(key32, name32, section16, key16) Where{section16, key16}
#else
#define AT(key32, name32, section16, key16) Where{&AppState::key32, name32}
#endif

struct StoredCase {
    const char* name;
    UINT command;
    Where where;
    const char* before;  // as the first start stores it; nullptr: the build's own default
    const char* after;
};
// Test names come from the case, not from its bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class Stores : public ::testing::TestWithParam<StoredCase> {
protected:
    void SetUp() override
    {
        home = std::filesystem::temp_directory_path() /
               ("vt-shell-settings-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("VT_HOME", home.c_str(), 1);
        ResetApp();
        LoadSettings(FakeFrame());
        // The loader wrote the first-start defaults; the frame and menus are this double's.
        app.hFieldWnd = FakeField();
        fake.chooseMusicResult = 1;
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    std::filesystem::path home;
};

TEST_P(Stores, WritesTheValueAtOnce)
{
    const StoredCase& c = GetParam();
    if (c.before) {
        EXPECT_EQ(Stored(c.where), c.before);
    }
    OnFrameCommand(WM_COMMAND, c.command);
    EXPECT_EQ(Stored(c.where), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, Stores,
    ::testing::Values(
        StoredCase{"Hint", IDM_HINT, AT(keyOption, "Hint", "OPTION", "HINT"), "1", "0"},
        StoredCase{"Expand", IDM_EXPAND, AT(keyOption, "Expand", "VITR", "EXPAND"), "0", "1"},
        StoredCase{"TopMost", IDM_TOPMOST, AT(keyOption, "TopMost", "VITR", "TOPMOST"), "0", "1"},
        StoredCase{"Music", IDM_MUSIC, AT(keyOption, "MidiSound", "OPTION", "MUSIC"), "1", "0"},
        StoredCase{"Sound", IDM_SOUND, AT(keyOption, "WaveSound", "OPTION", "SOUND"), "1", "0"},
        StoredCase{"Challenge", IDM_CHALLENGE, AT(keyOption, "Mode", "OPTION", "MODE"), "0", "1"},
        StoredCase{"Expert", IDM_EXPERT, AT(keyOption, "Level", "OPTION", "LEVEL"), "0", "2"},
        StoredCase{"MusicFile", IDM_MUSICFILE, AT(keyFiles, "MidiFile1", "FILE", "MUSIC1"), nullptr,
                   "NEW.MID"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stores, MoveStoresThePositionEvenLeftOfTheScreen)
{
    fake.frame = {-20, 40, 430, 400};
    FRAMEWNDPROC(FakeFrame(), WM_MOVE, 0, 0);
#ifdef VT_BUILD16
    // Unsigned 16-bit text, as every number of VITR.INI.
    EXPECT_EQ(Stored(AT(keySystem, "PositionX", "VITR", "XPOS")), "65516");
#else
    EXPECT_EQ(Stored(AT(keySystem, "PositionX", "VITR", "XPOS")), std::to_string((DWORD)-20));
#endif
    EXPECT_EQ(Stored(AT(keySystem, "PositionY", "VITR", "YPOS")), "40");
}

}  // namespace
