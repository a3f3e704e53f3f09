// The message queue: timers, posted messages, quit, nested loops, other threads.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>
#include <utility>

#include "platform/turn.h"
#include "platform/user/hooks.h"
#include "platform/user/internal.h"
#include "tests/platform/qtenv.h"

using namespace vt::testing;

namespace {

class QueueTest : public LayerTest {
protected:
    HWND Window()
    {
        return CreateWindowExA(0, "VT_PROBE", "", 0x02CA0000, 0, 0, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
    }
};

TEST_F(QueueTest, TimerRepeatsWithItsIdUntilKilled)
{
    HWND w = Window();
    ASSERT_EQ(SetTimer(w, 7, 20, nullptr), UINT_PTR(7));
    ASSERT_TRUE(PumpUntil([&] { return Count(WM_TIMER, w) >= 3; }));
    for (const Heard& h : Heard_(WM_TIMER))
        EXPECT_EQ(h.wParam, WPARAM(7));
    EXPECT_TRUE(KillTimer(w, 7));
    Log().clear();
    PumpUntil([] { return false; }, 120);
    EXPECT_EQ(Count(WM_TIMER), 0);
    EXPECT_FALSE(KillTimer(w, 7));
}

TEST_F(QueueTest, KilledTimerNeverFiresEvenWhenAlreadyDue)
{
    HWND w = Window();
    SetTimer(w, 1, 10, nullptr);
    SetTimer(w, 2, 10, nullptr);
    // Let both become due without taking any message.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    KillTimer(w, 1);
    MSG m;
    int two = 0;
    while (vt::PeekNext(&m)) {
        ASSERT_FALSE(m.message == WM_TIMER && m.wParam == 1);
        if (m.message == WM_TIMER && m.wParam == 2) {
            two++;
            KillTimer(w, 2);
        }
    }
    EXPECT_EQ(two, 1);  // a due timer is one message, however long it waited
}

TEST_F(QueueTest, TimersDieWithTheirWindow)
{
    HWND w = Window();
    SetTimer(w, 3, 10, nullptr);
    usleep(30000);
    DestroyWindow(w);
    Log().clear();
    PumpUntil([] { return false; }, 60);
    EXPECT_EQ(Count(WM_TIMER), 0);
    EXPECT_FALSE(KillTimer(w, 3));
}

TEST_F(QueueTest, SetTimerCanBeMadeToFail)
{
    HWND w = Window();
    vt::test::FailSetTimer(2);
    EXPECT_EQ(SetTimer(w, 4, 100, nullptr), UINT_PTR(0));
    EXPECT_EQ(SetTimer(w, 4, 100, nullptr), UINT_PTR(0));
    EXPECT_EQ(SetTimer(w, 4, 100, nullptr), UINT_PTR(4));
    KillTimer(w, 4);
}

TEST_F(QueueTest, PostedMessagesComeFirstInOrderThenPaintThenTimer)
{
    HWND w = Window();
    ShowWindow(w, SW_SHOWNORMAL);
    Drain();
    SetTimer(w, 9, 10, nullptr);
    usleep(30000);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageA(w, WM_USER + 1, 1, 0);
    PostMessageA(w, WM_USER + 2, 2, 0);
    std::vector<UINT> order;
    MSG m;
    while (order.size() < 4 && vt::PeekNext(&m)) {
        if (m.message == WM_ACTIVATE || m.message == WM_SIZE || m.message == WM_MOVE)
            continue;
        order.push_back(m.message);
        DispatchMessageA(&m);
    }
    KillTimer(w, 9);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], UINT(WM_USER + 1));
    EXPECT_EQ(order[1], UINT(WM_USER + 2));
    EXPECT_EQ(order[2], UINT(WM_PAINT));
    EXPECT_EQ(order[3], UINT(WM_TIMER));
}

TEST_F(QueueTest, QuitEndsGetMessageWithItsCode)
{
    HWND w = Window();
    PostMessageA(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER));  // what was posted before still comes first
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, WPARAM(3));
}

TEST_F(QueueTest, PostFromAnotherThreadWakesTheLoop)
{
    HWND w = Window();
    std::thread t([w] {
        usleep(50000);
        PostMessageA(w, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
    });
    MSG m;
    QElapsedTimer clock;
    clock.start();
    do {
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));  // blocks until something arrives
    } while (m.message != MM_MCINOTIFY && clock.elapsed() < 2000);
    t.join();
    EXPECT_EQ(m.message, UINT(MM_MCINOTIFY));
    EXPECT_EQ(m.hwnd, w);
}

TEST_F(QueueTest, NestedLoopKeepsDeliveringPostsAndTimers)
{
    HWND w = Window();
    HWND other = Window();
    bool done = false;
    bool inLoop = false;
    int timersInside = 0, postsInside = 0;
    onMessage = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_USER + 10) {  // a handler that runs a modal loop, as a message box does
            inLoop = true;
            SetTimer(other, 5, 15, nullptr);
            PostMessageA(other, WM_USER + 11, 0, 0);
            EXPECT_TRUE(vt::RunModalLoop(done));
            inLoop = false;
        } else if (m == WM_TIMER && inLoop && h == other) {
            if (++timersInside == 3)
                PostMessageA(w, WM_USER + 12, 0, 0);
        } else if (m == WM_USER + 11 && inLoop) {
            postsInside++;
        } else if (m == WM_USER + 12) {
            KillTimer(other, 5);
            done = true;
        }
        return false;
    };
    PostMessageA(w, WM_USER + 10, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return done && !inLoop; }));
    EXPECT_EQ(postsInside, 1);
    EXPECT_EQ(timersInside, 3);
}

TEST_F(QueueTest, NestedLoopEndsOnQuitAndLeavesItPending)
{
    bool done = false;
    PostQuitMessage(0);
    EXPECT_FALSE(vt::RunModalLoop(done));
    MSG m;
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
}

// The stores register their turn's end at every write: each end runs once a turn however
// often it was registered, and registering again takes no room from another store's.
int turnEnds[3];
template <int N>
void CountTurnEnd()
{
    turnEnds[N]++;
}
HWND postAtTurnEnd = nullptr;  // a window the next turn's end posts WM_USER to
void PostAtTurnEnd()
{
    if (HWND w = std::exchange(postAtTurnEnd, nullptr))
        PostMessageA(w, WM_USER, 0, 0);
}

TEST_F(QueueTest, TheLoopEndsATurnBeforeEachMessageAndBeforeItWaits)
{
    for (int i = 0; i < 4; i++)
        vt::AtTurnEnd(CountTurnEnd<0>);
    vt::AtTurnEnd(CountTurnEnd<1>);
    vt::AtTurnEnd(PostAtTurnEnd);
    vt::EndTurn();
    EXPECT_EQ(turnEnds[0], 1);
    EXPECT_EQ(turnEnds[1], 1);

    HWND w = Window();
    MSG m;
    // A message waiting: the turn before it ends as the loop takes it.
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(w, WM_USER + 2, 0, 0);
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    int before = turnEnds[1];
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    EXPECT_EQ(turnEnds[1], before + 1);
    // Nothing waiting: the turn ends before the thread waits (here its end posts what the
    // loop then takes; the timer only ends a loop that would wait for ever).
    postAtTurnEnd = w;
    ASSERT_EQ(SetTimer(w, 9, 3000, nullptr), UINT_PTR(9));
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER));
    KillTimer(w, 9);
    // A look at the queue ends a turn too.
    before = turnEnds[1];
    EXPECT_FALSE(vt::PeekNext(&m));
    EXPECT_EQ(turnEnds[1], before + 1);
}

}  // namespace
