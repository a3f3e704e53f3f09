// Shared set-up of the UI tests: one QApplication with the Japanese font, a fresh VT_HOME,
// a window class that records what it is sent, and a message pump.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testhook.h"
#include "platform/user/internal.h"
#include "platform/user/restable.h"
#include "tests/support/qtapp.h"
#include "platform/winapi.h"
#include "tests/platform/ui_resources.h"

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The static sits in an inline function, so all files of the program that include this header
// share one log. RecordingProc appends to it, SetUp empties it, and a test clears it between steps
// to look at one step alone.
inline std::vector<Seen>& SeenLog()
{
    static std::vector<Seen> log;
    return log;
}

// The listed messages are logged and end here with 0, without default handling; the others go to
// DefWindowProcA and leave no trace. A message has to be added to this list before Messages can
// find it.
inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
    case WM_MENUSELECT:
    case WM_TIMER:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_KEYDOWN:
    case WM_DROPFILES:
        SeenLog().push_back(Seen{hwnd, msg, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class UiTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        StartTestQt();
        static bool registered = false;
        // Each suite built on this class runs this function, but window classes are registered for
        // the whole process, so only the first run does it.
        if (!registered) {
            registered = true;
            WNDCLASSA wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = "T_FRAME";
            RegisterClassA(&wc);
            wc.lpszClassName = "T_CHILD";
            RegisterClassA(&wc);
        }
    }

    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/vt-ui-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("VT_HOME", home.c_str(), 1);
        SeenLog().clear();
        vt::test::ClearModalHandlers();
        vt::test::ClearModalLog();
        vt::test::SetUnanswered(vt::test::Unanswered::Cancel);
    }

    void TearDown() override
    {
        // A test may already have destroyed its window itself, hence the check. Child windows are
        // not listed, as they go with their parent.
        for (HWND w : windows)
            if (IsWindow(w))
                DestroyWindow(w);
        // One turn of the loop handles what the destroyed windows left in the queue, so it does
        // not reach the next test.
        Pump(0);
        EXPECT_EQ(vt::test::PendingModalHandlers(), 0u) << "a handler waited for a box that never came";
        vt::test::ClearModalHandlers();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    HWND Frame(HMENU menu = nullptr)
    {
        HWND w = CreateWindowExA(0, "T_FRAME", "frame", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                 100, 100, 400, 300, nullptr, menu, nullptr, nullptr);
        windows.push_back(w);
        ShowWindow(w, SW_SHOWNORMAL);
        return w;
    }

    HWND Child(HWND parent)
    {
        return CreateWindowExA(0, "T_CHILD", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent,
                               nullptr, nullptr, nullptr);
    }

    // Runs the program's loop for ms milliseconds (at least one turn), accelerators first.
    static void Pump(int ms, HWND accelWindow = nullptr, HACCEL accel = nullptr)
    {
        QElapsedTimer t;
        t.start();
        // The condition comes last, so Pump(0) still empties the queue once, and does so without
        // sleeping.
        do {
            MSG msg;
            while (vt::PeekNext(&msg)) {
                // A quit message is dropped and does not end the loop, so the full time is always
                // run.
                if (msg.message == WM_QUIT)
                    continue;
                // A key that became a command is finished here; dispatching it as well would also
                // record it as WM_KEYDOWN.
                if (accel && TranslateAcceleratorA(accelWindow, accel, &msg))
                    continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (ms > 0)
                QThread::msleep(2);
        } while (t.elapsed() < ms);
    }

    // Returns copies in order of arrival, which stay valid after the log is cleared. A null hwnd
    // matches every window.
    static std::vector<Seen> Messages(UINT msg, HWND hwnd = nullptr)
    {
        std::vector<Seen> out;
        for (const Seen& s : SeenLog())
            if (s.msg == msg && (!hwnd || s.hwnd == hwnd))
                out.push_back(s);
        return out;
    }

    std::string home;
    std::vector<HWND> windows;
};

// Tests of the interface language, over the table of ui_resources.cpp: strings loaded with
// their count checked.
class LanguageTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        vt::SetResourceTable(&kLanguageTable);
    }
    void TearDown() override
    {
        // The table and the language are global, so both are reset for the tests that follow.
        vt::SetResourceTable(nullptr);
        vt::SetUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
        UiTest::TearDown();
    }
    static std::string Load(UINT id, int size = 64)
    {
        char buffer[64];
        // With the buffer full of x's, a missing terminator makes strlen larger than the returned
        // count. Size includes the terminator and must not exceed 64.
        std::memset(buffer, 'x', sizeof buffer);
        int n = LoadStringA(nullptr, id, buffer, size);
        EXPECT_EQ((size_t)n, std::strlen(buffer)) << "the count is what was copied";
        return buffer;
    }
};
