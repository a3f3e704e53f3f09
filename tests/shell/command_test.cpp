// The commands of the menus and accelerators: flags, check marks in both menus, the
// settings written, the messages to the field, and the commands that do nothing.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "shell/command.h"
#include "shell/frame.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "tests/shell/fakewin.h"

namespace {

#ifdef VT_BUILD16
// The 16-bit build passes procedure instances held in app to DialogBox, so its log entry shows the
// field's name, such as procHelp.
#define PROC(p32, p16) p16
#else
// Here DialogBoxParamA gets the procedure itself and logs that name, such as HELPWNDPROC, so the
// dialog rows need a different expected text.
#define PROC(p32, p16) p32
#endif

// Check state of an item after the command: -1 untouched, 0 unchecked, 1 checked.
struct Mark {
    UINT id;
    int bar;
    // Kept apart from bar because the two menus can differ: the music and sound rows expect a mark
    // in the menu bar and -1, no call at all, for the popup.
    int popup;
};

// One row of the table below. Rows are filled by position, so the order of the fields matters; the
// last two have defaults and most rows leave them out.
struct CommandCase {
    const char* name;
    // The whole value, not just the id. StartFromAccelerator has 1 in the high word and expects
    // 0x10001 at the field, which shows that the command is passed on with that word intact.
    WPARAM wParam;
    NativeUint flagsBefore;
    NativeUint flagsAfter;
    // The expected log after filtering, complete and in order. An empty list claims that none of
    // the filtered calls was made.
    std::vector<std::string> calls;
    std::vector<Mark> marks;
    // What the faked ChooseMusicFile returns: nonzero means a file was picked, 0 that the choice
    // was cancelled.
    int chooseResult = 0;
    // The expected return value of OnFrameCommand; only the UnknownCommand row expects 0.
    int handled = 1;
};
// Test names come from the case, not from its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Unlike FakeWin::isChecked, this keeps an item that was never set apart from one that was
// unchecked, so rows can demand that a menu was left alone.
int MarkState(HMENU menu, UINT id)
{
    auto it = fake.checked.find({menu, id});
    if (it == fake.checked.end())
        return -1;
    return (it->second & MF_CHECKED) ? 1 : 0;
}

// AF_CHALLENGE is left out so that rows can add it. Starting from ALL shows that a command changes
// its own flag and keeps the others, as in HintOff.
const NativeUint ALL = AF_HINT | AF_EXPAND | AF_TOPMOST | AF_MIDI_ON | AF_WAVE_ON;

// The order inside calls is part of the claim. In MusicFileChosen the music is stopped and closed
// before the new path is stored and opened. In Exit the close message 0x10 goes to the frame, the
// field is asked with 0x11 and answers 1 by default, and only then is the frame destroyed, which
// closes the music.
const CommandCase cases[] = {
    {"StartFromAccelerator", MAKEWPARAM(IDM_START, 1), 0, 0, {"Send(field,0x111,0x10001,0x0)"}, {}},
    {"NormalFromChallenge", IDM_NORMAL, AF_CHALLENGE | ALL, ALL,
     {"WriteSetting(Mode,0)", "StopMusic", "Send(field,0x401,0x0,0x0)"},
     {{IDM_NORMAL, 1, 1}, {IDM_CHALLENGE, 0, 0}}},
    {"NormalWhenNormal", IDM_NORMAL, ALL, ALL, {}, {{IDM_NORMAL, -1, -1}, {IDM_CHALLENGE, -1, -1}}},
    {"ChallengeFromNormal", IDM_CHALLENGE, 0, AF_CHALLENGE,
     {"WriteSetting(Mode,1)", "StopMusic", "Send(field,0x401,0x0,0x0)"},
     {{IDM_NORMAL, 0, 0}, {IDM_CHALLENGE, 1, 1}}},
    {"ChallengeWhenChallenge", IDM_CHALLENGE, AF_CHALLENGE, AF_CHALLENGE, {},
     {{IDM_NORMAL, -1, -1}, {IDM_CHALLENGE, -1, -1}}},
    {"Intermediate", IDM_INTERMEDIATE, AF_CHALLENGE, AF_CHALLENGE,
     {"WriteSetting(Level,1)", "StopMusic", "Send(field,0x401,0x0,0x0)"},
     {{IDM_BEGINNER, 0, 0}, {IDM_INTERMEDIATE, 1, 1}}},
    {"Expert", IDM_EXPERT, 0, 0, {"WriteSetting(Level,2)", "StopMusic", "Send(field,0x401,0x0,0x0)"},
     {{IDM_BEGINNER, 0, 0}, {IDM_EXPERT, 1, 1}}},
    {"SameLevelAgainResets", IDM_BEGINNER, 0, 0,
     {"WriteSetting(Level,0)", "StopMusic", "Send(field,0x401,0x0,0x0)"}, {{IDM_BEGINNER, 1, 1}}},
    {"HintOn", IDM_HINT, 0, AF_HINT, {"WriteSetting(Hint,1)", "Send(field,0x402,0x0,0x0)"},
     {{IDM_HINT, 1, 1}}},
    {"HintOff", IDM_HINT, ALL, ALL & ~AF_HINT, {"WriteSetting(Hint,0)", "Send(field,0x402,0x0,0x0)"},
     {{IDM_HINT, 0, 0}}},
    {"Pattern", IDM_PATTERN, 0, 0, {"Send(field,0x111,0x8,0x0)"}, {}},
    {"MusicFileChosen", IDM_MUSICFILE, AF_MIDI_ON, AF_MIDI_ON,
     {"ChooseMusicFile", "StopMusic", "CloseMusic", "WriteSetting(MidiFile1,NEW.MID)", "OpenMusic",
      "Send(field,0x111,0x9,0x0)"},
     {}, 1},
    {"MusicFileCancelled", IDM_MUSICFILE, AF_MIDI_ON, AF_MIDI_ON, {"ChooseMusicFile"}, {}, 0},
    {"ExpandOn", IDM_EXPAND, 0, AF_EXPAND | AF_EXPAND_FITS, {"WriteSetting(Expand,1)"}, {{IDM_EXPAND, 1, 1}}},
    {"ExpandOff", IDM_EXPAND, AF_EXPAND, AF_EXPAND_FITS, {"WriteSetting(Expand,0)"}, {{IDM_EXPAND, 0, 0}}},
    {"TopMostOn", IDM_TOPMOST, 0, AF_TOPMOST, {"WriteSetting(TopMost,1)", "SetWindowPos(frame,TOPMOST,0x3)"},
     {{IDM_TOPMOST, 1, 1}}},
    {"TopMostOff", IDM_TOPMOST, AF_TOPMOST, 0, {"WriteSetting(TopMost,0)", "SetWindowPos(frame,NOTOPMOST,0x3)"},
     {{IDM_TOPMOST, 0, 0}}},
    {"MusicOn", IDM_MUSIC, 0, AF_MIDI_ON, {"WriteSetting(MidiSound,1)", "Send(field,0x111,0xc,0x0)"},
     {{IDM_MUSIC, 1, -1}}},
    {"MusicOff", IDM_MUSIC, AF_MIDI_ON, 0, {"WriteSetting(MidiSound,0)", "Send(field,0x111,0xc,0x0)"},
     {{IDM_MUSIC, 0, -1}}},
    {"SoundOn", IDM_SOUND, 0, AF_WAVE_ON, {"WriteSetting(WaveSound,1)"}, {{IDM_SOUND, 1, -1}}},
    {"SoundOff", IDM_SOUND, AF_WAVE_ON, 0, {"WriteSetting(WaveSound,0)"}, {{IDM_SOUND, 0, -1}}},
    {"Hiscore", IDM_HISCORE, 0, 0, {PROC("DialogBox(VT_HISCORE,frame,HISCOREWNDPROC)", "DialogBox(VT_HISCORE,frame,procHiscore)")}, {}},
    {"HowTo", IDM_HOWTO, 0, 0, {PROC("DialogBox(VT_PLAY,frame,HELPWNDPROC)", "DialogBox(VT_PLAY,frame,procHelp)")}, {}},
    {"Tips", IDM_TIPS, 0, 0, {PROC("DialogBox(VT_INFO,frame,HELPWNDPROC)", "DialogBox(VT_INFO,frame,procHelp)")}, {}},
    {"About", IDM_ABOUT, 0, 0, {PROC("DialogBox(VT_VERSION,frame,VERSIONWNDPROC)", "DialogBox(VT_VERSION,frame,procVersion)")}, {}},
    {"Exit", IDM_EXIT, 0, 0,
     {"Send(frame,0x10,0x0,0x0)", "Send(field,0x11,0x0,0x0)", "DestroyWindow(frame)", "CloseMusic"}, {}},
    {"UnknownCommand", 15, ALL, ALL, {}, {}, 0, 0},
};

class Command : public ::testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override
    {
        // This must come first, because it replaces the whole of app and would wipe the instances
        // set below.
        ResetApp();
#ifdef VT_BUILD16
        // Three different nonzero values are enough: the faked DialogBox compares them to find the
        // name to log and does not call them.
        app.procHiscore = reinterpret_cast<FARPROC>(0x1);
        app.procHelp = reinterpret_cast<FARPROC>(0x2);
        app.procVersion = reinterpret_cast<FARPROC>(0x3);
#endif
    }
};

// Each row runs once from a fresh state: set the flags and title, send the command, then compare
// the flags, the filtered log, the marks of both menus and the title.
TEST_P(Command, DoesItsStepsAndKeepsTheMenusInStep)
{
    const CommandCase& c = GetParam();
    // AF_EXPAND_FITS is added here and again in the comparison, so rows need not name it, and a
    // command that dropped it would fail.
    app.appFlags = c.flagsBefore | AF_EXPAND_FITS;
    // ResetApp leaves the normal title. A row that starts in challenge mode and does not change
    // the mode would fail the title check at the end without this.
    if (c.flagsBefore & AF_CHALLENGE)
        strcpy(app.appTitle, "Vitrel!");
    fake.chooseMusicResult = c.chooseResult;

    EXPECT_EQ(OnFrameCommand(WM_COMMAND, c.wParam), c.handled);

    // Flags outside this mask are not compared.
    const NativeUint watched = ALL | AF_CHALLENGE | AF_EXPAND_FITS;
    EXPECT_EQ(app.appFlags & watched, (c.flagsAfter | AF_EXPAND_FITS) & watched);
    // Calls outside these prefixes, such as MoveWindow and SetWindowText, are dropped, so the rows
    // need not list them. The prefix WriteSetting(Midi covers both MidiSound and MidiFile1.
    auto calls = fake.only({"Send(", "WriteSetting(Mode", "WriteSetting(Level", "WriteSetting(Hint",
                            "WriteSetting(Expand", "WriteSetting(TopMost", "WriteSetting(Midi",
                            "WriteSetting(Wave", "StopMusic", "CloseMusic", "OpenMusic", "ChooseMusicFile",
                            "DialogBox", "SetWindowPos", "DestroyWindow"});
    EXPECT_EQ(calls, c.calls);
    for (const Mark& m : c.marks) {
        EXPECT_EQ(MarkState(FakeMainMenu(), m.id), m.bar) << "menu bar item " << m.id;
        EXPECT_EQ(MarkState(FakePopupMenu(), m.id), m.popup) << "popup item " << m.id;
    }
    // The program name follows the mode in every case.
    EXPECT_STREQ(app.appTitle, (app.appFlags & AF_CHALLENGE) ? "Vitrel!" : "Vitrel");
}

// GoogleTest needs these names to be unique and free of spaces and punctuation, so a new row must
// have such a name.
INSTANTIATE_TEST_SUITE_P(Shell, Command, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A level command sets the geometry from the level table and fits the frame to it.
TEST(LevelCommand, SetsGeometryAndFitsTheFrame)
{
    struct Row {
        UINT id;
        int colours, rows, cols;
    } rows[] = {{IDM_BEGINNER, 5, 9, 12}, {IDM_INTERMEDIATE, 6, 12, 16}, {IDM_EXPERT, 7, 15, 20}};
    for (const Row& r : rows) {
        ResetApp();
        // Starting at the middle level means that the beginner and expert rows both have an old
        // mark to remove.
        app.level = 1;
        OnFrameCommand(WM_COMMAND, r.id);
        // This relies on the three level ids being consecutive, beginner first.
        EXPECT_EQ(app.level, (NativeInt)(r.id - IDM_BEGINNER));
        EXPECT_EQ(app.levelColours, r.colours);
        EXPECT_EQ(app.levelRows, r.rows);
        EXPECT_EQ(app.levelCols, r.cols);
        RECT c;
        GetClientRect(FakeFrame(), &c);
        // The client area is two cells wider and one cell higher than the grid. For beginner that
        // is (12 + 2) * 32 = 448 by (9 + 1) * 32 = 320.
        EXPECT_EQ(c.right, (r.cols + 2) * 32);
        EXPECT_EQ(c.bottom, (r.rows + 1) * 32);
        // The intermediate row is skipped because there the item is the chosen level and not the
        // one being left.
        if (r.id != IDM_INTERMEDIATE) {
            EXPECT_EQ(MarkState(FakeMainMenu(), IDM_INTERMEDIATE), 0);
            EXPECT_EQ(MarkState(FakePopupMenu(), IDM_INTERMEDIATE), 0);
        }
        // The idle title comes after the fit, then the field is reset.
        auto order = fake.only({"SetWindowText", "Send(field,0x401"});
        // Stops the test here on an empty list, since back() below needs at least one entry.
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.back(), "Send(field,0x401,0x0,0x0)");
    }
}

TEST(ModeCommand, ChallengeShowsTheBangTitleAndCaption)
{
    ResetApp();
    // Set directly, without a level command, so rows and columns stay at the beginner size; only
    // the level's name in the caption matters here.
    app.level = 2;
    OnFrameCommand(WM_COMMAND, IDM_CHALLENGE);
    EXPECT_EQ(fake.title, "Vitrel! - 上級");
    EXPECT_STREQ(app.appTitle, "Vitrel!");
    OnFrameCommand(WM_COMMAND, IDM_NORMAL);
    EXPECT_EQ(fake.title, "Vitrel - 上級");
}

}  // namespace
