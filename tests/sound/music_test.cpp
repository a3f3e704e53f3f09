// The background music: opening, starting from the beginning, looping through the frame's
// notice, pausing, stopping, greying the menu item, and the music-file dialog.
#include <unistd.h>

#include <cstring>

#include "sound/sound.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "tests/sound/fixture.h"

namespace {

// Made-up handles, never used as real windows or menus here: the tests compare them with what the
// music code passes on.
const HWND kFrame = reinterpret_cast<HWND>(0x5150);
const HMENU kMenu = reinterpret_cast<HMENU>(0x6160);
// Counts the successful notices FrameProc has handled; SetUp puts it back to zero.
int notices = 0;

// The frame's part: the end of the music starts it again.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A notice for another window or with another result falls through uncounted and restarts
    // nothing.
    if (hwnd == kFrame && msg == MM_MCINOTIFY && wParam == MCI_NOTIFY_SUCCESSFUL) {
        EXPECT_EQ(lParam, vt::mm::MusicDeviceId());
        notices++;
        // Restarting from inside the handler keeps the loop going: the new run ends in a notice of
        // its own.
        StartMusic();
    }
    return 0;
}

class MusicTest : public SoundFixture {
protected:
    void SetUp() override
    {
        // The application state is global, so it is reset whole before the handles go in.
        // AF_MIDI_DEVICE starts clear; a test that finds it set knows that OpenMusic set it.
        SoundFixture::SetUp();
        app = AppState();
        app.hFrameWnd = kFrame;
        app.hMainMenu = kMenu;
        app.appFlags = AF_MIDI_ON;
        notices = 0;
        // Twenty seconds outlast the runs of any test here, while 0.2 seconds end several times
        // within one.
        WriteMidi(Path("long.mid"), 20.0);
        WriteMidi(Path("short.mid"), 0.2);
        WriteFile(Path("bad.mid"), "not a tune");
    }
    void TearDown() override
    {
        // The tune is stopped and closed before the base fixture is torn down.
        StopMusic();
        CloseMusic();
        SoundFixture::TearDown();
    }
    // OpenMusic takes no argument and reads app.musicPath, so the path is copied there first, cut
    // to PATH_SIZE with its terminator.
    void Open(const std::string& path)
    {
        std::snprintf(app.musicPath, PATH_SIZE, "%s", path.c_str());
        OpenMusic();
    }
    void Run(int ms) { Pump(ms, FrameProc); }
    bool Flag(NativeUint f) const { return (app.appFlags & f) != 0; }
};

}  // namespace

TEST_F(MusicTest, StartNeedsAPlayableFileAndTheMusicSwitchedOn)
{
    Open(Path("long.mid"));
    ASSERT_TRUE(Flag(AF_MIDI_DEVICE));
    // The file is open throughout, so the flags alone hold the start back: neither set, then one
    // without the other.
    for (NativeUint flags : {NativeUint(0), AF_MIDI_DEVICE, AF_MIDI_ON}) {
        SCOPED_TRACE(flags);
        app.appFlags = flags;
        StartMusic();
        EXPECT_FALSE(Flag(AF_MIDI_PLAYING));
        EXPECT_FALSE(vt::mm::MusicSounding());
    }
    app.appFlags = AF_MIDI_DEVICE | AF_MIDI_ON;
    StartMusic();
    EXPECT_TRUE(Flag(AF_MIDI_PLAYING));
    EXPECT_TRUE(vt::mm::MusicSounding());
}

TEST_F(MusicTest, StartAlwaysPlaysFromTheBeginning)
{
    Open(Path("long.mid"));
    StartMusic();
    Run(400);
    ASSERT_GT(vt::mm::MusicSecondsPlayed(), 0.25);
    StartMusic();
    // Without a rewind the position would still be above the 0.25 seconds just checked.
    EXPECT_LT(vt::mm::MusicSecondsPlayed(), 0.1);
    Run(400);
    // Paused, and the frame inactive: a start plays anyway, from the beginning.
    PauseMusic(1);
    app.appFlags |= AF_INACTIVE;
    StartMusic();
    EXPECT_TRUE(vt::mm::MusicSounding());
    Run(100);
    // Going on from the pause would read more than 0.4 seconds here; a fresh start reads about
    // 0.1.
    EXPECT_LT(vt::mm::MusicSecondsPlayed(), 0.2);
    EXPECT_TRUE(Flag(AF_MIDI_PLAYING));
}

TEST_F(MusicTest, TheMusicLoopsThroughTheFramesNotice)
{
    Open(Path("short.mid"));
    StartMusic();
    Run(1000);
    // A tune of 0.2 seconds can end at most five times in one second; asking for three leaves room
    // for slow timing.
    EXPECT_GE(notices, 3);
    EXPECT_TRUE(Flag(AF_MIDI_PLAYING));
    // FrameProc ignores notices for other windows, so a misdirected one shows up only in this
    // list.
    for (const auto& m : doubles.received) {
        if (m.msg == MM_MCINOTIFY && m.wParam == MCI_NOTIFY_SUCCESSFUL) {
            EXPECT_EQ(m.hwnd, kFrame);
        }
    }
    // Stopped, it stays silent and no notice restarts it.
    StopMusic();
    EXPECT_FALSE(Flag(AF_MIDI_PLAYING));
    // Counted after the stop; the 400 ms that follow are twice the tune's length, enough for a
    // missed stop to show.
    const int before = notices;
    Run(400);
    EXPECT_EQ(notices, before);
    EXPECT_FALSE(vt::mm::MusicSounding());
}

TEST_F(MusicTest, PauseHoldsTheMusicAndResumeGoesOnFromThere)
{
    Open(Path("long.mid"));
    StartMusic();
    Run(300);
    PauseMusic(1);
    EXPECT_FALSE(vt::mm::MusicSounding());
    const double held = vt::mm::MusicSecondsPlayed();
    EXPECT_GT(held, 0.15);
    // Still inactive: resuming waits.
    app.appFlags |= AF_INACTIVE;
    PauseMusic(0);
    Run(300);
    EXPECT_FALSE(vt::mm::MusicSounding());
    // Had the music moved on, 300 ms would have carried it well past the 0.06 seconds allowed.
    EXPECT_NEAR(vt::mm::MusicSecondsPlayed(), held, 0.06);
    app.appFlags &= ~AF_INACTIVE;
    PauseMusic(0);
    EXPECT_TRUE(vt::mm::MusicSounding());
    Run(200);
    // With about 0.3 seconds held, going on gives about 0.5. A restart would give 0.2, below the
    // lower bound of 0.4.
    EXPECT_GT(vt::mm::MusicSecondsPlayed(), held + 0.1);
    EXPECT_LT(vt::mm::MusicSecondsPlayed(), held + 0.5);
    // Pausing and resuming a stopped tune does nothing.
    StopMusic();
    PauseMusic(1);
    PauseMusic(0);
    EXPECT_FALSE(vt::mm::MusicSounding());
    EXPECT_FALSE(Flag(AF_MIDI_PLAYING));
}

TEST_F(MusicTest, AnUnplayableFileGreysTheItemForTheRestOfTheRun)
{
    // Each step: the file opened, then whether the device flag is set and whether a start
    // is heard.
    const struct {
        const char* file;
        bool device;
        bool heard;
        // A running total: the recorded menu calls are not cleared between the steps.
        size_t greyings;
    } steps[] = {
        {"bad.mid", false, false, 1},
        {"missing.mid", false, false, 2},
        {"long.mid", true, true, 2},     // plays, but the item is not enabled again
        {"bad.mid", true, false, 3},     // the flag keeps the earlier open's value
        {"short.mid", true, true, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.file);
        // Closing before each open lets one step's tune not sound in the next; on the first step
        // nothing is open yet.
        StopMusic();
        CloseMusic();
        Open(Path(s.file));
        EXPECT_EQ(Flag(AF_MIDI_DEVICE), s.device);
        StartMusic();
        EXPECT_EQ(vt::mm::MusicSounding(), s.heard);
        // The playing flag follows the device flag, not the sound: in the fourth step it is set
        // although nothing is heard.
        EXPECT_EQ(Flag(AF_MIDI_PLAYING), s.device);
        ASSERT_EQ(doubles.menuCalls.size(), s.greyings);
        for (const auto& call : doubles.menuCalls) {
            EXPECT_EQ(call.menu, kMenu);
            EXPECT_EQ(call.id, IDM_MUSIC);
            EXPECT_EQ(call.flags, UINT(MF_GRAYED));
        }
    }
}

TEST_F(MusicTest, TheDefaultMusicFilePlaysFromTheStartFolder)
{
    std::filesystem::copy_file(VT_SOURCE_DIR "/data/PAPYRUS.MID", dir / "PAPYRUS.MID");
    char before[4096];
    // The working folder belongs to the whole process, so it is saved here and put back at the end
    // for later tests.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
#ifdef VT_BUILD16
    Open("PAPYRUS.MID");
#else
    // The folder as the platform writes it, then a backslash and the name.
    Open(dir.string() + "\\PAPYRUS.MID");
#endif
    EXPECT_TRUE(Flag(AF_MIDI_DEVICE));
    StartMusic();
    EXPECT_TRUE(vt::mm::MusicSounding());
    EXPECT_TRUE(doubles.menuCalls.empty());
    ASSERT_EQ(chdir(before), 0);
}

TEST_F(MusicTest, TheLongestPathFitsTheOpenCommand)
{
    // Folders nest until the file's full path is exactly 255 bytes.
    std::string path = dir.string();
    const std::string file = "/t.mid";
    // Each round adds a slash and a name of up to 60 bytes. From 200 bytes, room is 255 - 6 - 200
    // = 49, so n is 48, the path grows to 249, and the file's 6 bytes make 255.
    while (path.size() + file.size() < 255) {
        const size_t room = 255 - file.size() - path.size();
        const size_t n = std::min<size_t>(room > 1 ? room - 1 : 1, 60);
        path += "/" + std::string(n, 'd');
        std::filesystem::create_directory(path);
    }
    path += file;
    // With its terminator the path takes 256 bytes, the buffer size the dialog test expects in
    // nMaxFile.
    ASSERT_EQ(path.size(), 255u);
    WriteMidi(path, 1.0);
    Open(path);
    EXPECT_TRUE(Flag(AF_MIDI_DEVICE));
    StartMusic();
    EXPECT_TRUE(vt::mm::MusicSounding());

    // A path that fills its whole buffer without a terminator is cut, never overrun.
    StopMusic();
    CloseMusic();
    std::memset(app.musicPath, 'x', PATH_SIZE);
    // The flags are set afresh because a failed open leaves an earlier AF_MIDI_DEVICE standing,
    // which would hide the failure.
    app.appFlags = AF_MIDI_ON;
    OpenMusic();
    EXPECT_FALSE(Flag(AF_MIDI_DEVICE));
    // One greying in all, so opening the 255-byte path added none.
    EXPECT_EQ(doubles.menuCalls.size(), 1u);
}

TEST_F(MusicTest, TheMusicFileDialogAsksForMidiFilesWithTheCurrentFileFirst)
{
    std::snprintf(app.musicPath, PATH_SIZE, "%s", "/music/old.mid");
    app.hInstance = reinterpret_cast<HINSTANCE>(0x7170);
    // With no choice set the dialog acts as cancelled: the result is 0 and the path stays as it
    // was.
    doubles.choose = nullptr;
    EXPECT_EQ(ChooseMusicFile(), 0);
    EXPECT_STREQ(app.musicPath, "/music/old.mid");
    ASSERT_EQ(doubles.dialogCalls, 1);

    const OPENFILENAMEA& o = doubles.ofn;
#ifdef VT_BUILD16
    EXPECT_EQ(o.lStructSize, 72u);
#else
    EXPECT_EQ(o.lStructSize, 76u);
#endif
    EXPECT_EQ(o.hwndOwner, kFrame);
    EXPECT_EQ(o.hInstance, app.hInstance);
    // The length is given because the text holds zero bytes: 12 and a zero, 5 and a zero, and the
    // zero that ends the list make 20.
    EXPECT_EQ(doubles.filterBytes, std::string("MIDI (*.MID)\0*.mid\0\0", 20));
    EXPECT_EQ(o.lpstrCustomFilter, nullptr);
    EXPECT_EQ(o.nMaxCustFilter, 0u);
    EXPECT_EQ(o.nFilterIndex, 1u);
    // The same pointer, not a copy: the dialog shows the current path from this buffer and writes
    // the choice into it.
    EXPECT_EQ(o.lpstrFile, app.musicPath);
    EXPECT_EQ(o.nMaxFile, 256u);
    EXPECT_EQ(doubles.initialFile, "/music/old.mid");
    EXPECT_EQ(o.lpstrFileTitle, nullptr);
    EXPECT_EQ(o.nMaxFileTitle, 0u);
    EXPECT_EQ(o.lpstrInitialDir, nullptr);
    // "ＢＧＭの変更" in the Japanese code page.
    EXPECT_EQ(doubles.title, "\x82\x61\x82\x66\x82\x6c\x82\xcc\x95\xcf\x8d\x58");
    EXPECT_EQ(o.Flags, 0x11804u);
    EXPECT_EQ(o.lpstrDefExt, nullptr);
    EXPECT_EQ(o.lCustData, 0);
    EXPECT_EQ(o.lpfnHook, nullptr);
    EXPECT_EQ(o.lpTemplateName, nullptr);

    doubles.choose = "/music/new tune.mid";
    EXPECT_NE(ChooseMusicFile(), 0);
    EXPECT_STREQ(app.musicPath, "/music/new tune.mid");
}
