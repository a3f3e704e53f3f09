// The music with the real window layer: the end notice travels from the audio thread
// through the message queue to a window procedure, and greying reaches the real menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/mm/internal.h"
#include "platform/user/internal.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "tests/sound/media.h"
#include "tests/support/qtapp.h"

namespace {

// Added as a global environment, so StartTestQt runs once before the first test of the program and
// not again for each fixture.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StartTestQt(); }
};
// The initializer runs before main, in time for the framework to see the environment. The
// framework owns and deletes the object, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Both are written by TestFrameProc and reset by SetUp. offThread stays true once set, so one
// notice on a wrong thread is not hidden by later ones.
int notices = 0;
bool offThread = false;

// The frame's part: the end of the music starts it again.
LRESULT TestFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == MM_MCINOTIFY) {
        // The first notice to arrive fixes the thread that later notices are compared with.
        static const std::thread::id ui = std::this_thread::get_id();
        offThread |= std::this_thread::get_id() != ui;
        // Restarts only for a success of the device that is open now. An aborted or superseded
        // play, or the end of a device closed since, must not start the music again.
        if (wParam == MCI_NOTIFY_SUCCESSFUL && lParam == vt::mm::MusicDeviceId()) {
            notices++;
            StartMusic();
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class FrameTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vt-sound-frame-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("VT_HOME", dir.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The tests share one class name, so the class is registered once for the whole process.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = TestFrameProc;
            wc.lpszClassName = "VT_SOUND_FRAME";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        app = AppState();
        app.hMainMenu = LoadMenuA(nullptr, "VT_MENU");
        ASSERT_NE(app.hMainMenu, nullptr);
        app.hFrameWnd = CreateWindowExA(0, "VT_SOUND_FRAME", "", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                        100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(app.hFrameWnd, nullptr);
        // Only the user's switch is set here. AF_MIDI_DEVICE has to come from opening a tune, and
        // the tests check it.
        app.appFlags = AF_MIDI_ON;
        notices = 0;
        offThread = false;
    }
    void TearDown() override
    {
        // The music is stopped and closed while its window and menu still exist, because its
        // notices and its greying go to them.
        StopMusic();
        CloseMusic();
        DestroyWindow(app.hFrameWnd);
        DestroyMenu(app.hMainMenu);
        vt::mm::Shutdown();
        std::filesystem::remove_all(dir);
    }
    void Open(const std::string& path)
    {
        std::snprintf(app.musicPath, PATH_SIZE, "%s", path.c_str());
        OpenMusic();
    }
    // The program's loop, for ms milliseconds.
    void Loop(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            // Takes one message a round and sleeps only when the queue is empty. The restart in
            // TestFrameProc runs inside the dispatch, so the music loops only while this runs.
            MSG m;
            if (vt::PeekNext(&m))
                DispatchMessageA(&m);
            else
                usleep(2000);
        }
    }
    bool Greyed(UINT id) const { return GetMenuState(app.hMainMenu, id, MF_BYCOMMAND) & MF_GRAYED; }
};

}  // namespace

TEST_F(FrameTest, TheMusicLoopsThroughTheQueueOfTheUiThread)
{
    WriteMidi((dir / "short.mid").string(), 0.3);
    Open((dir / "short.mid").string());
    ASSERT_TRUE(app.appFlags & AF_MIDI_DEVICE);
    StartMusic();
    Loop(1600);
    // A tune of 0.3 s would fit five times into 1.6 s, so three ends leave room for slow starts.
    EXPECT_GE(notices, 3);
    EXPECT_FALSE(offThread);
    StopMusic();
    // The wait is longer than the tune, so a play that went on would add to the count.
    const int before = notices;
    Loop(500);
    EXPECT_EQ(notices, before);
}

// The game ends, or the window loses the user's attention, just after the tune's end has
// been posted and before the frame has read it: the music stays still until it resumes.
TEST_F(FrameTest, AStopOrAPauseJustAfterTheEndKeepsTheMusicStill)
{
    WriteMidi((dir / "short.mid").string(), 0.3);
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "pause" : "stop");
        Open((dir / "short.mid").string());
        ASSERT_TRUE(app.appFlags & AF_MIDI_DEVICE);
        notices = 0;
        StartMusic();
        // Qt's events only, so the end's notice waits in the window's queue.
        QElapsedTimer t;
        t.start();
        // The limit turns a tune that never ends into a failed assertion instead of a hang.
        while (vt::mm::MusicSounding() && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(vt::mm::MusicSounding());
        QCoreApplication::processEvents();
        if (pause)
            PauseMusic(1);
        else
            StopMusic();
        // Twice the length of the tune, so a restart caused by the waiting end would show as a
        // success or as sound.
        Loop(600);
        EXPECT_EQ(notices, 0);
        EXPECT_FALSE(vt::mm::MusicSounding());
        if (pause) {
            PauseMusic(0);
            Loop(500);
            EXPECT_GE(notices, 1);
            StopMusic();
        }
        CloseMusic();
    }
}

TEST_F(FrameTest, AnUnplayableFileGreysTheMusicItemUntilTheEnd)
{
    WriteFile((dir / "bad.mid").string(), "MThd but nothing more");
    WriteMidi((dir / "good.mid").string(), 2.0);
    ASSERT_FALSE(Greyed(IDM_MUSIC));
    Open((dir / "bad.mid").string());
    EXPECT_TRUE(Greyed(IDM_MUSIC));
    EXPECT_FALSE(Greyed(IDM_SOUND));
    EXPECT_FALSE(app.appFlags & AF_MIDI_DEVICE);
    CloseMusic();
    Open((dir / "good.mid").string());
    EXPECT_TRUE(app.appFlags & AF_MIDI_DEVICE);
    // The item stays grey after a good file has opened: the first failure decides it for the rest
    // of the run, while the tune itself still plays.
    EXPECT_TRUE(Greyed(IDM_MUSIC));
    StartMusic();
    EXPECT_TRUE(vt::mm::MusicSounding());
}
