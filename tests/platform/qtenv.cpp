/*
 * Runs the probe windows and the per-test reset behind the platform tests. PumpUntil and Drain
 * take messages off the queue and dispatch them; for a probe window they reach ProbeProc, which
 * offers them to onMessage and then adds them to the log that Count and Heard_ search. Log and
 * onMessage outlive a single test, so LayerTest resets both before and after each one.
 */
#include "tests/platform/qtenv.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "platform/user/core.h"
#include "tests/support/qtapp.h"

namespace vt::testing {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StartTestQt(); }
};

// Registered during static initialization, before the tests run; googletest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    bool handled = onMessage && onMessage(hwnd, msg, wParam, lParam, &r);
    // Logged after the hook returns, so messages the hook sends to probe windows come earlier in
    // the log than this one.
    Log().push_back({hwnd, msg, wParam, lParam});
    return handled ? r : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> onMessage;

std::vector<Heard>& Log()
{
    static std::vector<Heard> log;
    return log;
}

void RegisterProbeClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProbeProc;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "VT_PROBE";
    RegisterClassA(&wc);
    wc.lpszClassName = "VT_PROBE_CHILD";
    wc.hbrBackground = nullptr;
    wc.cbWndExtra = 2;
    RegisterClassA(&wc);
}

std::vector<Heard> Heard_(UINT msg)
{
    std::vector<Heard> out;
    for (const Heard& h : Log())
        if (h.msg == msg)
            out.push_back(h);
    return out;
}

int Count(UINT msg, HWND hwnd)
{
    int n = 0;
    for (const Heard& h : Log())
        if (h.msg == msg && (!hwnd || h.hwnd == hwnd))
            n++;
    return n;
}

bool PumpUntil(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer clock;
    clock.start();
    MSG m;
    while (!pred()) {
        // Checked only after pred fails, so a condition already true succeeds even with ms 0.
        if (clock.elapsed() > ms)
            return false;
        if (PeekNext(&m)) {
            if (m.message == WM_QUIT)
                continue;
            DispatchMessageA(&m);
        } else {
            usleep(1000);
        }
    }
    return true;
}

void Drain()
{
    MSG m;
    // The cap ends the loop when a handler posts a new message for every one it gets.
    for (int i = 0; i < 10000 && PeekNext(&m); i++)
        if (m.message != WM_QUIT)
            DispatchMessageA(&m);
}

void LayerTest::SetUp()
{
    char tmpl[] = "/tmp/vt-platform-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home = tmpl;
    setenv("VT_HOME", home.c_str(), 1);
    RegisterProbeClasses();
    Drain();
    Log().clear();
    onMessage = nullptr;
}

void LayerTest::TearDown()
{
    // Cleared before the windows go: the hook may capture locals of the finished test, and
    // DestroyWindow still sends messages.
    onMessage = nullptr;
    for (HWND h : std::vector<HWND>(vt::AllWindows()))
        DestroyWindow(h);
    Drain();
    Log().clear();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace vt::testing
