// The commands and the frame's moves with the real settings store: what each build keeps
// on disk, in the registry hive or in VITR.INI of a fresh data folder.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/command.h"
#include "shell/frame.h"
#include "shell/placement.h"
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

RECT FrameClient()
{
    RECT c;
    GetClientRect(FakeFrame(), &c);
    return c;
}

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

// A fresh data folder whose store the first start has written, under a test fixture Base.
template <class Base>
class FreshStore : public Base {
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

using Stores = FreshStore<::testing::TestWithParam<StoredCase>>;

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

// Stored numbers the frame computes with, set by hand or by a damaged store: a cell edge
// that is no size falls back to its default (the store keeps what it holds), and a position
// off the screen is brought back until the frame's top edge and 32 pixels of its width are
// on it. The screen is 1920 x 1080; the beginner's frame is 454 pixels wide at 32-pixel
// cells.
struct OutOfRangeCase {
    const char* name;
    DWORD expand;
    DWORD expandSize;  // as stored: the 16-bit build keeps it as its decimal text
    DWORD x, y;        // as the build stores them
    int cell;          // the cell edge in effect
    int left, top;     // where the frame is placed
};
void PrintTo(const OutOfRangeCase& c, std::ostream* os) { *os << c.name; }

#ifdef VT_BUILD16
constexpr DWORD kMinusOne = 0xFFFF, kMinusSeven = 0xFFF9, kMostNegative = 0x8000,
                kMostPositive = 0x7FFF;
#else
constexpr DWORD kMinusOne = 0xFFFFFFFF, kMinusSeven = 0xFFFFFFF9, kMostNegative = 0x80000000,
                kMostPositive = 0x7FFFFFFF;
#endif

using OutOfRange = FreshStore<::testing::TestWithParam<OutOfRangeCase>>;

TEST_P(OutOfRange, TheWindowIsOnTheScreenWithAUsableCellSize)
{
    const OutOfRangeCase& c = GetParam();
    const Where expandSize = AT(keyOption, "ExpandSize", "VITR", "EXPANDSIZE");
#ifdef VT_BUILD16
    auto put = [](const char* key, DWORD value) {
        ASSERT_TRUE(WritePrivateProfileStringA("VITR", key, std::to_string(value).c_str(),
                                               "VITR.INI"));
    };
    put("EXPAND", c.expand);
    put("EXPANDSIZE", c.expandSize);
    put("XPOS", c.x);
    put("YPOS", c.y);
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", "LEVEL", "0", "VITR.INI"));
#else
    WriteDwordValue(app.keyOption, "Expand", c.expand);
    WriteDwordValue(app.keyOption, "ExpandSize", c.expandSize);
    WriteDwordValue(app.keySystem, "PositionX", c.x);
    WriteDwordValue(app.keySystem, "PositionY", c.y);
    WriteDwordValue(app.keyOption, "Level", 0);
#endif
    ResetApp();
    LoadSettings(FakeFrame());
    app.hFieldWnd = FakeField();
    FitWindow();

    EXPECT_EQ(app.cellSize, c.cell);
    EXPECT_EQ(FrameClient().right, 14 * c.cell);
    EXPECT_EQ(FrameClient().bottom, 10 * c.cell);
    EXPECT_EQ(fake.frame.left, c.left);
    EXPECT_EQ(fake.frame.top, c.top);
    EXPECT_EQ(Stored(expandSize), std::to_string(c.expandSize));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, OutOfRange,
    ::testing::Values(
        OutOfRangeCase{"ExpandSizeZero", 1, 0, 100, 50, 64, 100, 50},
        OutOfRangeCase{"ExpandSizeNegative", 1, kMinusOne, 100, 50, 64, 100, 50},
        OutOfRangeCase{"ExpandSizeTwoToThe28", 1, 0x10000000, 100, 50, 64, 100, 50},
        OutOfRangeCase{"ExpandSizeJustTooLarge", 1, 1025, 100, 50, 64, 100, 50},
        OutOfRangeCase{"ExpandSizeSetByHand", 1, 48, 100, 50, 48, 100, 50},
        OutOfRangeCase{"LargestExpandSizeDoesNotFit", 1, 1024, 100, 50, 32, 100, 50},
        OutOfRangeCase{"ExpandSizeUnusedWhileOff", 0, 0x10000000, 100, 50, 32, 100, 50},
        OutOfRangeCase{"LeftOfTheScreenALittle", 0, 64, kMinusOne, 50, 32, -1, 50},
        OutOfRangeCase{"FarLeftOfTheScreen", 0, 64, kMostNegative, 50, 32, 32 - 454, 50},
        OutOfRangeCase{"FarRightOfTheScreen", 0, 64, kMostPositive, 50, 32, 1920 - 32, 50},
        OutOfRangeCase{"AboveTheScreen", 0, 64, 100, kMinusSeven, 32, 100, 0},
        OutOfRangeCase{"FarAboveTheScreen", 0, 64, 100, kMostNegative, 32, 100, 0},
        OutOfRangeCase{"BelowTheScreen", 0, 64, 100, kMostPositive, 32, 100, 1080 - 32}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
