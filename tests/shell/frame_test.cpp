// The frame window: its creation, sizing to the field, the enlarged display, position,
// activation, menus, closing, the music notice, and the program entry.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "shell/frame.h"
#include "shell/placement.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "tests/shell/fakewin.h"

namespace {

// Sends messages to the frame's window procedure, or calls FitWindow and WinMain directly, against
// doubles of the Windows calls, then compares app, the two menus and the logged calls with what
// the build should produce. The tests begin with ResetApp because app and fake are globals that
// carry state from one test to the next. They then preset flags or answers, act, and read the log
// through fake.only, which picks out the named calls in the order they were made. Where the setup
// itself logs calls, the log is cleared before the step under test. VT_BUILD16 selects other
// expectations where the builds pack message parameters or size the field differently.
RECT FrameClient()
{
    RECT c;
    GetClientRect(FakeFrame(), &c);
    return c;
}

// The height the enlarged frame needs, as each build computes it.
int EnlargedNeed()
{
#ifdef VT_BUILD16
    // The menu bar is left out of the sum here, unlike in the other build. The extra row is the
    // same one that the client height carries.
    return fake.caption + (app.levelRows + 1) * app.expandSize;
#else
    return (app.levelRows + 1) * app.expandSize + fake.caption + app.menuHeight;
#endif
}

// One screen height tried against one level. The height is stored relative to the need, so a case
// keeps its meaning whatever caption, menu and cell sizes the doubles report.
struct FitCase {
    const char* name;
    int level;
    int screenOverNeed;  // screen height minus the enlarged frame's need
    bool fits;
};
// Test names come from the case, not from its bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// The instantiated suite runs as Shell/Fit, so the plain TEST(Fit, ...) below is a separate suite
// and does not mix fixtures with this one.
class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, EnlargedDisplayFitsOrIsGreyedInBothMenus)
{
    const FitCase& c = GetParam();
    ResetApp();
    app.level = c.level;
    // Field sizes by level, indexed with c.level. They are set by hand because the test changes
    // app.level directly.
    const int rows[] = {9, 12, 15}, cols[] = {12, 16, 20};
    app.levelRows = rows[c.level];
    app.levelCols = cols[c.level];
    // This overwrites the whole flag word, so AF_EXPAND_FITS and AF_REFIT start clear and can only
    // be found set later if FitWindow set them.
    app.appFlags = AF_EXPAND;
    // Setting AF_EXPAND directly does not touch the menus, so both check marks are placed here.
    // That lets the test see that greying an item leaves its mark alone.
    CheckMenuItem(FakeMainMenu(), IDM_EXPAND, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(FakePopupMenu(), IDM_EXPAND, MF_BYCOMMAND | MF_CHECKED);
    // EnlargedNeed reads app.levelRows, so the level's size must be in place before this line. At
    // 64 pixels a cell the expert field alone takes (15 + 1) * 64 = 1024 pixels of the height.
    fake.screenHeight = EnlargedNeed() + c.screenOverNeed;

    FitWindow();

    EXPECT_EQ((app.appFlags & AF_EXPAND_FITS) != 0, c.fits);
    EXPECT_EQ(fake.isGrayed(FakeMainMenu(), IDM_EXPAND), !c.fits);
    EXPECT_EQ(fake.isGrayed(FakePopupMenu(), IDM_EXPAND), !c.fits);
    EXPECT_TRUE(fake.isChecked(FakeMainMenu(), IDM_EXPAND)) << "the check mark stays";
    EXPECT_TRUE(fake.isChecked(FakePopupMenu(), IDM_EXPAND));
    // When the enlarged frame does not fit, the display drops back to 32-pixel cells although
    // AF_EXPAND was asked for.
    int cell = c.fits ? 64 : 32;
    EXPECT_EQ(app.cellSize, cell);
    RECT client = FrameClient();
    // The client area is two columns wider and one row higher than the field. Expert enlarged
    // gives 22 * 64 = 1408 by 16 * 64 = 1024, and at 32 pixels 704 by 512.
    EXPECT_EQ(client.right, (app.levelCols + 2) * cell);
    EXPECT_EQ(client.bottom, (app.levelRows + 1) * cell);
    // Resizing must keep the top left corner where it was, whichever cell size is chosen.
    EXPECT_EQ(fake.frame.left, 100);
    EXPECT_EQ(fake.frame.top, 50);
#ifndef VT_BUILD16
    // In this build FitWindow sizes the field window as well. The 16-bit build does that when
    // WM_SIZE arrives, which Size16 checks.
    EXPECT_EQ(fake.field.right, (app.levelCols + 2) * cell);
    EXPECT_EQ(fake.field.bottom, (app.levelRows + 1) * cell);
    // The flag stays set after FitWindow and asks the next WM_SIZE to fit once more, as the Refit
    // tests show.
    EXPECT_TRUE(app.appFlags & AF_REFIT);
#endif
    EXPECT_EQ(fake.log.back(), "SetWindowText(frame)") << "the idle title comes last";
}

// The two middle cases pin the limit: one pixel to spare fits, while a need equal to the screen
// height does not, so the comparison is strict.
INSTANTIATE_TEST_SUITE_P(Shell, Fit,
                         ::testing::Values(FitCase{"BeginnerRoomToSpare", 0, 300, true},
                                           FitCase{"ExpertOnePixelSpare", 2, 1, true},
                                           FitCase{"ExpertExactlyScreenHigh", 2, 0, false},
                                           FitCase{"ExpertTooHigh", 2, -200, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fit, EnlargedOffUsesThirtyTwoPixelsAndEnablesTheItem)
{
    ResetApp();
    // The item is greyed beforehand, so finding it enabled afterwards proves that FitWindow
    // enables it and does not merely leave it alone.
    EnableMenuItem(FakeMainMenu(), IDM_EXPAND, MF_BYCOMMAND | MF_GRAYED);
    FitWindow();
    EXPECT_EQ(app.cellSize, 32);
    EXPECT_FALSE(fake.isGrayed(FakeMainMenu(), IDM_EXPAND));
    // ResetApp leaves a field of 12 columns and 9 rows: (12 + 2) * 32 = 448 and (9 + 1) * 32 =
    // 320.
    EXPECT_EQ(FrameClient().right, 448);
    EXPECT_EQ(FrameClient().bottom, 320);
}

#ifndef VT_BUILD16
// The menu bar took another height than SM_CYMENU after the move: the next size change
// fits the frame once more, and leaves the music alone.
TEST(Refit, NextSizeChangeFitsAgainOnceWithoutTouchingTheMusic)
{
    ResetApp();
    FitWindow();
    // A taller bar takes its height from the client area, so the frame sized by the first
    // FitWindow is now too low for the field.
    fake.menuBar = 40;  // the bar wrapped onto two lines
    // With the music marked as paused, a resume during the re-fit would show up both in this flag
    // and in the log.
    app.appFlags |= AF_INACTIVE;
    fake.log.clear();

    // This message uses up AF_REFIT: it fits the frame again and skips the resume that a restored
    // size normally brings.
    FRAMEWNDPROC(FakeFrame(), WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(FrameClient().bottom, 320);
    EXPECT_EQ(FrameClient().right, 448);
    EXPECT_FALSE(app.appFlags & AF_REFIT);
    EXPECT_TRUE(app.appFlags & AF_INACTIVE);
    EXPECT_TRUE(fake.only({"PauseMusic"}).empty());
    EXPECT_EQ(fake.only({"MoveWindow(frame"}).size(), 1u) << "the re-fit's own size change fits nothing more";

    fake.log.clear();
    // With AF_REFIT gone, the same message is an ordinary restore: it resumes the music and moves
    // no window, because the size has not changed.
    FRAMEWNDPROC(FakeFrame(), WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_FALSE(app.appFlags & AF_INACTIVE);
    EXPECT_EQ(fake.only({"PauseMusic", "MoveWindow"}), std::vector<std::string>{"PauseMusic(0)"});
}

TEST(Refit, MinimiseDoesNotRefit)
{
    ResetApp();
    FitWindow();
    fake.log.clear();
    // A minimised frame has no useful client area to fit, so the request must survive until a
    // later size change while the music is paused at once.
    FRAMEWNDPROC(FakeFrame(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(app.appFlags & AF_REFIT);
    EXPECT_TRUE(app.appFlags & AF_INACTIVE);
    EXPECT_EQ(fake.only({"PauseMusic", "MoveWindow"}), std::vector<std::string>{"PauseMusic(1)"});
}
#else
TEST(Size16, SizeChangeMovesTheFieldAndResumes)
{
    ResetApp();
    // The field must follow the current cell size: (12 + 2) * 64 = 896 by (9 + 1) * 64 = 640.
    app.cellSize = 64;
    app.appFlags |= AF_INACTIVE;
    FRAMEWNDPROC(FakeFrame(), WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(fake.only({"MoveWindow", "PauseMusic"}),
              (std::vector<std::string>{"MoveWindow(field,0,0,896,640)", "PauseMusic(0)"}));
    EXPECT_FALSE(app.appFlags & AF_INACTIVE);
}
#endif

TEST(Move, StoresTheTopLeftCornerUnlessMinimised)
{
    ResetApp();
    // A negative top is a legal position for a window partly above the screen and must be stored
    // with its sign.
    fake.frame = {130, -7, 600, 400};
    FRAMEWNDPROC(FakeFrame(), WM_MOVE, 0, 0);
    EXPECT_EQ(app.windowX, 130);
    EXPECT_EQ(app.windowY, -7);
    EXPECT_EQ(fake.only({"WriteSetting"}),
              (std::vector<std::string>{"WriteSetting(PositionX,130)", "WriteSetting(PositionY,-7)"}));

    fake.log.clear();
    fake.iconic = true;
    // Windows parks a minimised window far off the screen. Storing that corner would bring the
    // frame back out of sight at the next start, so the earlier position has to stay.
    fake.frame = {-32000, -32000, -31800, -31900};
    FRAMEWNDPROC(FakeFrame(), WM_MOVE, 0, 0);
    EXPECT_EQ(app.windowX, 130);
    EXPECT_TRUE(fake.only({"WriteSetting"}).empty());
}

// One message and the state it should leave. A true inactive means paused, a false one means
// playing.
struct AttentionCase {
    const char* name;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool inactive;
};
// Test names come from the case, not from its bytes.
void PrintTo(const AttentionCase& c, std::ostream* os) { *os << c.name; }

class Attention : public ::testing::TestWithParam<AttentionCase> {};

TEST_P(Attention, PausesOrResumesTheMusic)
{
    const AttentionCase& c = GetParam();
    ResetApp();
    // The flag starts as the opposite of the expected result, so a message that is ignored fails
    // the test.
    app.appFlags = c.inactive ? 0 : AF_INACTIVE;
    EXPECT_EQ(FRAMEWNDPROC(FakeFrame(), c.msg, c.wParam, c.lParam), 0);
    EXPECT_EQ((app.appFlags & AF_INACTIVE) != 0, c.inactive);
    // DefWindowProc is in the filter but not in the expected list, so a message passed on to the
    // default handler fails as well.
    EXPECT_EQ(fake.only({"PauseMusic", "DefWindowProc"}),
              std::vector<std::string>{c.inactive ? "PauseMusic(1)" : "PauseMusic(0)"});
}

#ifdef VT_BUILD16
// In the 16-bit packing the minimised flag of WM_ACTIVATE is the high word of lParam.
// WM_MENUSELECT has the item in wParam, the flags in the low word of lParam and the menu in the
// high word. Flags of 0xFFFF with a null menu mean that the menu has closed.
const AttentionCase attentionCases[] = {
    {"Deactivated", WM_ACTIVATE, WA_INACTIVE, 0, true},
    {"Activated", WM_ACTIVATE, WA_ACTIVE, 0, false},
    {"ActivatedMinimised", WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(0, 1), true},
    {"HighWordOfWParamIsNotTheMinimisedFlag", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0, false},
    {"MenuOpened", WM_MENUSELECT, 0, MAKELPARAM(0x0010, 0x0300), true},
    {"MenuItemSelected", WM_MENUSELECT, IDM_START, MAKELPARAM(0, 0x0300), true},
    {"MenuClosed", WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0), false},
    {"Minimised", WM_SIZE, SIZE_MINIMIZED, 0, true},
};
#else
// Here the minimised flag is the high word of wParam, and lParam of WM_ACTIVATE is a window handle
// whose bits must not count. WM_MENUSELECT packs item and flags into wParam and passes the menu in
// lParam.
const AttentionCase attentionCases[] = {
    {"Deactivated", WM_ACTIVATE, WA_INACTIVE, 0, true},
    {"Activated", WM_ACTIVATE, WA_ACTIVE, 0, false},
    {"ClickActivated", WM_ACTIVATE, WA_CLICKACTIVE, 0x1234, false},
    {"ActivatedMinimised", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0, true},
    {"HighWordOfLParamIsNotTheMinimisedFlag", WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(0, 1), false},
    {"MenuOpened", WM_MENUSELECT, MAKEWPARAM(0, 0x0010), 0x300, true},
    {"MenuItemSelected", WM_MENUSELECT, MAKEWPARAM(IDM_START, 0), 0x300, true},
    {"MenuClosed", WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, false},
    {"Minimised", WM_SIZE, SIZE_MINIMIZED, 0, true},
};
#endif
INSTANTIATE_TEST_SUITE_P(Shell, Attention, ::testing::ValuesIn(attentionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Close, AsksTheFieldAndClosesOnlyWithConsent)
{
    ResetApp();
    // The field answers WM_QUERYENDSESSION (0x11) with zero, which refuses the close. The question
    // must then be the only one of these calls in the log.
    fake.queryEndAnswer = 0;
    EXPECT_EQ(FRAMEWNDPROC(FakeFrame(), WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(fake.only({"Send", "DestroyWindow", "CloseMusic", "PostQuit"}),
              std::vector<std::string>{"Send(field,0x11,0x0,0x0)"});

    fake.log.clear();
    fake.queryEndAnswer = 1;
    FRAMEWNDPROC(FakeFrame(), WM_CLOSE, 0, 0);
    // The order matters: consent first, then the window goes, then the music device is closed, and
    // the quit message that ends the loop comes last.
    std::vector<std::string> expected = {"Send(field,0x11,0x0,0x0)", "DestroyWindow(frame)",
#ifdef VT_BUILD16
                                         "FreeProcInstance", "FreeProcInstance", "FreeProcInstance",
#endif
                                         "CloseMusic", "PostQuitMessage(0)"};
    EXPECT_EQ(fake.only({"Send", "DestroyWindow", "FreeProc", "CloseMusic", "PostQuit"}), expected);
}

TEST(MusicNotice, OnlyASuccessfulEndRestartsTheMusic)
{
    ResetApp();
    // Aborted and superseded notices also arrive when playback is stopped or replaced on purpose,
    // so a restart on them would undo that.
    FRAMEWNDPROC(FakeFrame(), MM_MCINOTIFY, MCI_NOTIFY_ABORTED, 0);
    FRAMEWNDPROC(FakeFrame(), MM_MCINOTIFY, MCI_NOTIFY_SUPERSEDED, 0);
    EXPECT_TRUE(fake.only({"StartMusic"}).empty());
    FRAMEWNDPROC(FakeFrame(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
    EXPECT_EQ(fake.only({"StartMusic"}).size(), 1u);
}

TEST(FrameProc, UnknownMessagesAndCommandsGoToTheDefault)
{
    ResetApp();
    // No menu item uses command 99, so it must fall through to the default handler like a message
    // the frame does not treat.
    FRAMEWNDPROC(FakeFrame(), WM_COMMAND, 99, 0);
    FRAMEWNDPROC(FakeFrame(), WM_PAINT, 0, 0);
    EXPECT_EQ(fake.only({"DefWindowProc"}),
              (std::vector<std::string>{"DefWindowProc(frame,0x111)", "DefWindowProc(frame,0xf)"}));
}

// A reply to the waveform capability query, made of its text and its error code, with the verdict
// the frame should draw from both.
struct WaveCase {
    const char* name;
    const char* answer;
    // Zero means success. With any other code the text must be ignored, even if it reads "true".
    MCIERROR result;
    bool canPlay;
};
// Test names come from the case, not from its bytes.
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name; }
class Creation : public ::testing::TestWithParam<WaveCase> {};

TEST_P(Creation, StepsInOrderAndTheWaveTest)
{
    const WaveCase& c = GetParam();
    ResetApp();
    app.appFlags = AF_WAVE_DEVICE | AF_MIDI_DEVICE;  // cleared after the field exists
    fake.mciAnswer = c.answer;
    fake.mciResult = c.result;
    // The work under test happens inside this call, since the double delivers the creation message
    // to the frame procedure.
    CreateWindowExA(0, "VT_FRAME", "", 0x02CA0000, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, nullptr, FakeMainMenu(), app.hInstance, nullptr);
    std::vector<std::string> expected = {
#ifdef VT_BUILD16
        "MakeProcInstance", "MakeProcInstance", "MakeProcInstance",
#endif
        "LoadSettings", "SetWindowText(frame)", "SetWindowPos(frame,NOTOPMOST,0x3)",
        "CreateWindow(VT_FIELD,0x50000000,0,0,448,320,frame)",
        "mci(capability waveaudio can play wait,8)", "OpenMusic"};
    // MessageBox is filtered for but not expected: without AF_VERSION_RESET, creation must show no
    // message.
    EXPECT_EQ(fake.only({"MakeProc", "LoadSettings", "SetWindowText", "SetWindowPos", "CreateWindow(VT_FIELD",
                         "mci", "OpenMusic", "MessageBox"}),
              expected);
    EXPECT_EQ((app.appFlags & AF_WAVE_DEVICE) != 0, c.canPlay);
    EXPECT_FALSE(app.appFlags & AF_MIDI_DEVICE);
    // Only the main menu is expected to change. The popup resource has no sound item.
    EXPECT_EQ(fake.isGrayed(FakeMainMenu(), IDM_SOUND), !c.canPlay);
    EXPECT_FALSE(fake.isGrayed(FakePopupMenu(), IDM_SOUND));
}

// "truely" guards against a prefix comparison: the answer has to match as a whole.
INSTANTIATE_TEST_SUITE_P(Shell, Creation,
                         ::testing::Values(WaveCase{"CanPlay", "true", 0, true},
                                           WaveCase{"CannotPlay", "false", 0, false},
                                           WaveCase{"CommandFailed", "true", 274, false},
                                           WaveCase{"LongerAnswer", "truely", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Creation, VersionResetIsToldBeforeTheFieldExists)
{
    ResetApp();
    // LoadSettings of the double keeps appFlags; the reset bit is set before creation.
    app.appFlags = AF_VERSION_RESET;
    // The message box takes its caption from app.appTitle, so a known title makes the log entry
    // predictable.
    strcpy(app.appTitle, "Vitrel!");
    CreateWindowExA(0, "VT_FRAME", "", 0x02CA0000, 0, 0, 0, 0, nullptr, FakeMainMenu(), app.hInstance, nullptr);
    EXPECT_EQ(fake.only({"MessageBox", "CreateWindow(VT_FIELD"}),
              (std::vector<std::string>{"MessageBox(frame,Vitrel!,0x30)",
                                        "CreateWindow(VT_FIELD,0x50000000,0,0,448,320,frame)"}));
}

TEST(Creation, NoPatternClosesTheProgramAndOpensNoDevice)
{
    ResetApp();
    // The double's field closes the frame while it is still being created. The frame procedure
    // must notice this on return and skip the device steps.
    fake.fieldClosesFrame = true;
    CreateWindowExA(0, "VT_FRAME", "", 0x02CA0000, 0, 0, 0, 0, nullptr, FakeMainMenu(), app.hInstance, nullptr);
    EXPECT_TRUE(fake.contains("PostQuitMessage(0)"));
    EXPECT_TRUE(fake.only({"mci", "OpenMusic"}).empty());
}

TEST(Entry, RegistersBothClassesLoadsResourcesAndRunsTheLoop)
{
    ResetApp();
    // Both handles are cleared so that the checks at the end prove WinMain loaded the menus
    // itself.
    app.hMainMenu = nullptr;
    app.hPopupMenu = nullptr;
    int code = WinMain(reinterpret_cast<HINSTANCE>(0x10), nullptr, const_cast<LPSTR>("PAT.BMP"), SW_SHOWNORMAL);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(app.commandLine, "PAT.BMP");
    // Only the popup is destroyed explicitly. The main menu belongs to the frame, and Windows
    // destroys it together with its window.
    std::vector<std::string> expected = {
        "RegisterClass(VT_FRAME,0x3,0,0x6)",
#ifdef VT_BUILD16
        "RegisterClass(VT_FIELD,0x3,2,0x0)",
#else
        "RegisterClass(VT_FIELD,0x3,4,0x0)",
#endif
        "LoadMenu(VT_MENU)", "LoadMenu(VT_POPUP)", "LoadAccelerators(VT_ACCEL)", "ShowWindow(frame,1)",
        "DestroyMenu(popup)"};
    EXPECT_EQ(fake.only({"RegisterClass", "LoadMenu", "LoadAccel", "ShowWindow", "DestroyMenu"}), expected);
    EXPECT_EQ(app.hMainMenu, FakeMainMenu());
    EXPECT_EQ(app.hPopupMenu, FakePopupMenu());
}

#ifdef VT_BUILD16
TEST(Entry, SecondCopyEndsAtOnceWithOne)
{
    ResetApp();
    // A non-null previous instance is how 16-bit Windows reports a copy already running. WinMain
    // must return before it makes any logged call, even the class registration.
    int code = WinMain(reinterpret_cast<HINSTANCE>(0x10), reinterpret_cast<HINSTANCE>(0x20),
                       const_cast<LPSTR>(""), SW_SHOWNORMAL);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(fake.log.empty());
}
#endif

}  // namespace
