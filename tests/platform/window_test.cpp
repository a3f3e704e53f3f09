// Windows: creation and destruction order, geometry messages, extra data, texts, input.
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <ostream>

#include "platform/user/internal.h"
#include "tests/platform/qtenv.h"

using namespace vt::testing;

namespace {

// Drives the window layer from both sides, through Win32 calls and through Qt events on the
// widgets behind the handles, and checks which messages the probe windows hear. The fixture's log
// records the messages, and onMessage lets a test act inside a message or answer it by returning
// true. What a call must send at once is checked straight after it; what must be queued is checked
// after Drain or PumpUntil has run the queue. Tests clear the log once set up, so that creation
// and showing do not count.
constexpr DWORD kFrameStyle = 0x02CA0000;  // clip children, caption, system menu, minimise

// The style lacks WS_VISIBLE, so a frame stays hidden until a test calls ShowWindow. Any non-null
// menu reaches the attach hook, if one is set.
HWND Frame(HMENU menu = nullptr)
{
    return CreateWindowExA(0, "VT_PROBE", "", kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, nullptr, nullptr);
}

// The child is borderless, so its window size is also its client size, and it lies at the parent's
// client origin until moved.
HWND Child(HWND parent, int w = 100, int h = 80)
{
    return CreateWindowExA(0, "VT_PROBE_CHILD", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, w, h,
                           parent, nullptr, nullptr, nullptr);
}

class WindowTest : public LayerTest {};

TEST_F(WindowTest, CreateSendsWmCreateBeforeItReturns)
{
    // Filled inside CreateWindowExA, before the caller has the handle; the comparison after the
    // call shows that both are the same window.
    HWND seen = nullptr;
    onMessage = [&](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_CREATE) {
            seen = h;
            EXPECT_TRUE(IsWindow(h));
            auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            EXPECT_STREQ(cs->lpszClass, "VT_PROBE");
            // Anything may be called here: the window is complete.
            RECT r;
            EXPECT_TRUE(GetClientRect(h, &r));
            EXPECT_TRUE(MoveWindow(h, 10, 20, 300, 200, TRUE));
        }
        return false;
    };
    HWND frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(seen, frame);
    EXPECT_EQ(Count(WM_CREATE), 1);
    // The move inside WM_CREATE was the window's first sizing: nothing repeats it.
    EXPECT_EQ(Count(WM_SIZE, frame), 1);
}

// Creation is nested here: the frame's WM_CREATE creates the child, and the child's WM_CREATE
// destroys the frame. Both calls must then unwind through windows that are already gone and return
// null, with one WM_DESTROY for each window.
TEST_F(WindowTest, ChildClosingItsParentDuringCreationEndsBothCleanly)
{
    HWND frame = nullptr;
    HWND child = nullptr;
    onMessage = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_CREATE)
            return false;
        if (!frame) {
            // Must be set before the child is created: the child's WM_CREATE enters this same
            // handler, and with frame still null it would take this branch again and create
            // children without end.
            frame = h;
            child = Child(h);  // inside the frame's own creation
            EXPECT_EQ(child, nullptr);
            EXPECT_FALSE(IsWindow(h));
        } else {
            DestroyWindow(GetParent(h));  // the child gives up and closes the frame
        }
        return false;
    };
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(Count(WM_DESTROY), 2);
    Drain();  // frees the remains; nothing may touch them
}

TEST_F(WindowTest, CreateReturningMinusOneGivesNoWindow)
{
    // The answer is written for every message, but returning true makes it count for WM_CREATE
    // alone; the others go on to the default handling.
    onMessage = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        *r = -1;
        return m == WM_CREATE;
    };
    EXPECT_EQ(Frame(), nullptr);
    // A window that refuses its creation still hears WM_DESTROY, so a program can release there
    // what it set up in WM_CREATE.
    EXPECT_EQ(Count(WM_DESTROY), 1);
}

TEST_F(WindowTest, MoveWindowReportsMoveAndSizeBeforeItReturns)
{
    HWND frame = Frame();
    HWND child = Child(frame);
    // Creation may have logged sizes and moves of its own; the counts below are for the one
    // MoveWindow call.
    Log().clear();
    ASSERT_TRUE(MoveWindow(child, 5, 7, 120, 90, TRUE));
    auto sizes = Heard_(WM_SIZE);
    auto moves = Heard_(WM_MOVE);
    ASSERT_EQ(sizes.size(), 1u);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, WPARAM(SIZE_RESTORED));
    // WM_SIZE carries the client width in the low word and the height in the high word, WM_MOVE x
    // and y in the same way.
    EXPECT_EQ(LOWORD(sizes[0].lParam), 120);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 90);
    EXPECT_EQ(LOWORD(moves[0].lParam), 5);
    EXPECT_EQ(HIWORD(moves[0].lParam), 7);

    // The same rectangle again changes nothing and says nothing.
    Log().clear();
    MoveWindow(child, 5, 7, 120, 90, TRUE);
    EXPECT_EQ(Count(WM_SIZE) + Count(WM_MOVE), 0);
    // A size-only change says only that.
    MoveWindow(child, 5, 7, 121, 90, TRUE);
    EXPECT_EQ(Count(WM_SIZE), 1);
    EXPECT_EQ(Count(WM_MOVE), 0);

    // Shown, the windows hear it just the same: at once, and once.
    ShowWindow(frame, SW_SHOWNORMAL);
    Drain();
    // Both kinds of window are tried, since a shown frame is also moved by the window system while
    // the child is moved only inside its parent.
    for (HWND h : {child, frame}) {
        Log().clear();
        RECT r;
        GetWindowRect(h, &r);
        MoveWindow(h, 9, 11, 150, 120, TRUE);
        EXPECT_EQ(Count(WM_SIZE, h), 1);
        EXPECT_EQ(Count(WM_MOVE, h), 1);
        // Qt may deliver its own move and resize events only now; the counts must stay at one, so
        // those events must not be reported a second time.
        Drain();
        EXPECT_EQ(Count(WM_SIZE, h), 1);
        EXPECT_EQ(Count(WM_MOVE, h), 1);
    }
}

// The handler's MoveWindow sends WM_SIZE again from inside WM_SIZE. This ends only because the
// second pass asks for the rectangle the window already has, and an unchanged rectangle sends
// nothing.
TEST_F(WindowTest, RefitInsideWmSizeSettles)
{
    // A frame that moves itself again when sized, as the program's re-fit does.
    HWND frame = Frame();
    int depth = 0, maxDepth = 0;
    onMessage = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        // The limit of 10 turns endless recursion into a failed check on maxDepth instead of a
        // stack overflow.
        if (m == WM_SIZE && h == frame && depth < 10) {
            depth++;
            maxDepth = std::max(maxDepth, depth);
            RECT c, w;
            GetClientRect(h, &c);
            GetWindowRect(h, &w);
            // Outer size plus wanted client size minus present client size keeps the border as it
            // is. With an outer width of 200 around a client width of 190, it asks for 200 + 400 -
            // 190 = 410, which leaves 400 inside. Once the client is 400 wide, the result equals
            // the present outer width.
            MoveWindow(h, w.left, w.top, (w.right - w.left) + 400 - c.right,
                       (w.bottom - w.top) + 300 - c.bottom, TRUE);
            depth--;
        }
        return false;
    };
    MoveWindow(frame, 0, 0, 200, 200, TRUE);
    EXPECT_LE(maxDepth, 2);
    RECT c;
    GetClientRect(frame, &c);
    EXPECT_EQ(c.right, 400);
    EXPECT_EQ(c.bottom, 300);
}

// Stands in for the program's menu code: the menu handle is ignored and a fixed bar of two menus
// is given to the frame. Its height then takes part in the frame's size calculations.
void AttachBar(HWND frame, HMENU)
{
    auto* bar = new QMenuBar;
    bar->addMenu(QString::fromUtf8("ゲーム(G)"));
    bar->addMenu(QString::fromUtf8("オプション(O)"));
    vt::SetFrameMenuBar(frame, bar);
}

// Two ways of sizing are checked: correcting the present outer size by the client's difference,
// and asking AdjustWindowRect. They must agree about the height of caption and menu bar, or one of
// them leaves the client area too small or too large.
TEST_F(WindowTest, FrameFitsItsClientAreaExactly)
{
    // With a menu bar, both ways the program sizes its frame give the client area asked for.
    vt::SetAttachMenuHook(AttachBar);
    // The value 1 is no real menu, only a non-null handle that makes the hook run; AttachBar never
    // looks at it.
    HWND frame = Frame(reinterpret_cast<HMENU>(1));
    // Reset before the assertion, which leaves the test when it fails and would otherwise keep the
    // hook set for later tests.
    vt::SetAttachMenuHook(nullptr);
    ASSERT_NE(frame, nullptr);

    RECT c, w;
    GetClientRect(frame, &c);
    GetWindowRect(frame, &w);
    MoveWindow(frame, 30, 40, (w.right - w.left) + 448 - c.right, (w.bottom - w.top) + 320 - c.bottom,
               TRUE);
    GetClientRect(frame, &c);
    EXPECT_EQ(c.right, 448);
    EXPECT_EQ(c.bottom, 320);
    GetWindowRect(frame, &w);
    EXPECT_EQ(w.left, 30);  // what WM_MOVE's handler stores comes back unchanged
    EXPECT_EQ(w.top, 40);

    // The wanted client area of 576 by 416, placed at 30, 40. AdjustWindowRect grows it outwards,
    // so the top must move up by at least the caption and the menu bar.
    RECT r{30, 40, 30 + 576, 40 + 416};
    AdjustWindowRect(&r, kFrameStyle, TRUE);
    EXPECT_LE(r.top, 40 - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU));
    // Only the extent of the adjusted rectangle is used; the window goes to 30, 40 and not to the
    // adjusted corner.
    MoveWindow(frame, 30, 40, r.right - r.left, r.bottom - r.top, TRUE);
    GetClientRect(frame, &c);
    EXPECT_EQ(c.right, 576);
    EXPECT_EQ(c.bottom, 416);
}

// The order is parent first, then each child with its own children before the next sibling: frame,
// a, grand, b. A handler can therefore still reach its children when it hears WM_DESTROY.
TEST_F(WindowTest, DestroySendsWmDestroyToTheWindowAndItsChildren)
{
    HWND frame = Frame();
    HWND a = Child(frame);
    HWND b = Child(frame);
    HWND grand = Child(a);
    std::vector<HWND> order;
    onMessage = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_DESTROY) {
            order.push_back(h);
            EXPECT_TRUE(IsWindow(h));  // still a window while it hears it
        }
        return false;
    };
    // Posted and not yet taken from the queue when b is destroyed along with its parent.
    PostMessageA(b, WM_USER + 1, 0, 0);
    ASSERT_TRUE(DestroyWindow(frame));
    EXPECT_EQ(order, (std::vector<HWND>{frame, a, grand, b}));
    for (HWND h : {frame, a, b, grand})
        EXPECT_FALSE(IsWindow(h));
    // A handle that has ended is refused, not destroyed twice.
    EXPECT_FALSE(DestroyWindow(frame));
    Drain();
    EXPECT_EQ(Count(WM_USER + 1), 0);  // what was posted to it went with it
}

// With no onMessage set, the answers come from the default handling: ending the session is
// allowed, an unknown message gives 0, and WM_CLOSE destroys the window before SendMessageA
// returns.
TEST_F(WindowTest, DefaultProcedureClosesAndConsents)
{
    HWND frame = Frame();
    EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(SendMessageA(frame, WM_USER + 5, 1, 2), 0);
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(WindowTest, ExtraDataHoldsAPointerAndAWord)
{
    HWND frame = Frame();
    HWND child = Child(frame);  // 2 extra bytes, as the 16-bit field window has
    int object = 0;
    // Setting returns the previous value, and 0 here shows that extra bytes start out cleared. The
    // slot must hold a whole pointer, whatever its width in the build.
    EXPECT_EQ(SetWindowLongPtrA(frame, 0, reinterpret_cast<LONG_PTR>(&object)), 0);
    EXPECT_EQ(GetWindowLongPtrA(frame, 0), reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(SetWindowWord(child, 0, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(child, 0), 0xBEEF);
    // Returns the old word, 0xBEEF, while storing 7.
    EXPECT_EQ(SetWindowWord(child, 0, 7), 0xBEEF);
    // Outside the extra bytes nothing is written or read.
    EXPECT_EQ(SetWindowLongPtrA(frame, 4096, 1), 0);
    // The refused write left nothing behind, and a null window reads as 0 as well.
    EXPECT_EQ(GetWindowLongPtrA(frame, 4096), 0);
    EXPECT_EQ(GetWindowLongPtrA(nullptr, 0), 0);
}

// The title is held as text by the widget and given back as bytes, so it passes through both
// conversions. It is 22 bytes long, which with the terminator fits the 32 of the buffer.
TEST_F(WindowTest, Cp932TitleShowsAsJapanese)
{
    HWND frame = Frame();
    // "Vitrel 上級 得点 65535" as CP932 bytes (the literal is converted by the compiler).
    const char* title = "Vitrel \x8F\xE3\x8B\x89 \x93\xBE\x93\x5F 65535";
    ASSERT_TRUE(SetWindowTextA(frame, title));
    EXPECT_EQ(vt::WindowWidget(frame)->windowTitle(), QString::fromUtf8("Vitrel 上級 得点 65535"));
    char back[32];
    EXPECT_EQ(GetWindowTextA(frame, back, sizeof back), int(std::strlen(title)));
    EXPECT_STREQ(back, title);
    // A short buffer never ends in half a character: "Vitrel 上" is 9 bytes, "Vitrel 上級" 11.
    EXPECT_EQ(GetWindowTextA(frame, back, 11), 9);
    EXPECT_EQ(std::string(back), std::string(title, 9));
}

TEST(TextTest, Cp932RoundTripAndBadBytes)
{
    // Several second bytes here lie in the ASCII range, such as 0x43 and 0x5B, so the conversion
    // must read them as part of a pair and not as letters or brackets.
    const char* text = "\x83\x5E\x83\x43\x83\x7D\x81\x5B\x82\xF0\x8E\x67\x97\x70\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
    QString shown = vt::FromCp932(text);
    EXPECT_EQ(shown, QString::fromUtf8("タイマーを使用できません"));
    EXPECT_EQ(vt::ToCp932(shown), std::string(text));
    // Half-width katakana are single bytes.
    EXPECT_EQ(vt::FromCp932("\xCB\xDE\xAF\xC4\xCF\xAF\xCC\xDF"), QString::fromUtf8("ﾋﾞｯﾄﾏｯﾌﾟ"));
    // A lead byte with nothing after it, and a character CP932 lacks, are replaced; the rest stays.
    EXPECT_EQ(vt::FromCp932("ab\x82"), QString::fromUtf8("ab\xEF\xBF\xBD"));
    // The accented letter is two bytes in UTF-8 but one character, so it becomes a single question
    // mark.
    EXPECT_EQ(vt::ToCp932(QString::fromUtf8("a\xC3\xA9z")), "a?z");
}

// One key as Qt names it and the virtual-key code the program must receive. The name becomes part
// of the test's name, so it must be unique and made of letters and digits.
struct KeyCase {
    const char* name;
    Qt::Key key;
    UINT vk;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTest : public LayerTest, public ::testing::WithParamInterface<KeyCase> {};

// The test takes messages off the queue itself instead of calling Drain, so that it sees the key
// as queued, with its target and code, before any window procedure does.
TEST_P(KeyTest, KeyArrivesQueuedForTheFocusedWindow)
{
    HWND frame = Frame();
    HWND child = Child(frame);
    ShowWindow(frame, SW_SHOWNORMAL);
    for (HWND target : {frame, child}) {
        // Also clears what the previous round left behind, such as the release of its key, since
        // the loop below stops at WM_KEYDOWN.
        Drain();
        Log().clear();
        QWidget* w = vt::ClientWidget(target);
        QTest::keyClick(w, GetParam().key);
        EXPECT_EQ(Count(WM_KEYDOWN), 0);  // queued: nothing runs until the loop takes it
        MSG m{};
        bool got = false;
        while (vt::PeekNext(&m)) {
            if (m.message == WM_KEYDOWN) {
                got = true;
                EXPECT_EQ(m.hwnd, target);
                EXPECT_EQ(m.wParam, WPARAM(GetParam().vk));
                break;
            }
            // Other waiting messages are dispatched as a program's loop would do; the key press
            // itself is not.
            DispatchMessageA(&m);
        }
        EXPECT_TRUE(got);
    }
}

// The main and the keypad Enter keys share the code 0x0D, and letters and digits use the codes of
// their upper-case characters.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTest,
                         ::testing::Values(KeyCase{"F1", Qt::Key_F1, 0x70},
                                           KeyCase{"F2", Qt::Key_F2, 0x71},
                                           KeyCase{"End", Qt::Key_End, 0x23},
                                           KeyCase{"Return", Qt::Key_Return, 0x0D},
                                           KeyCase{"Enter", Qt::Key_Enter, 0x0D},
                                           KeyCase{"Escape", Qt::Key_Escape, 0x1B},
                                           KeyCase{"LetterG", Qt::Key_G, 'G'},
                                           KeyCase{"Digit7", Qt::Key_7, '7'}),
                         [](const auto& info) { return std::string(info.param.name); });

// Positions are relative to the client area of the window that was hit. The child lies at 10, 10
// in the frame, so a press at 40, 50 would read 50, 60 if the frame's coordinates were used.
TEST_F(WindowTest, MouseInputIsQueuedInClientPixels)
{
    HWND frame = Frame();
    HWND child = Child(frame, 200, 150);
    MoveWindow(child, 10, 10, 200, 150, TRUE);
    ShowWindow(frame, SW_SHOWNORMAL);
    Drain();
    Log().clear();
    QWidget* w = vt::ClientWidget(child);
    QTest::mouseMove(w, QPoint(33, 44));
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(40, 50));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 50));
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(7, 9));
    Drain();
    auto down = Heard_(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].hwnd, child);
    EXPECT_EQ(down[0].lParam, MAKELPARAM(40, 50));
    auto rup = Heard_(WM_RBUTTONUP);
    ASSERT_EQ(rup.size(), 1u);
    EXPECT_EQ(rup[0].lParam, MAKELPARAM(7, 9));
    // Only a lower bound, because the number of moves depends on merging and on what Qt sends
    // around the clicks.
    EXPECT_GE(Count(WM_MOUSEMOVE, child), 1);
}

// At most one mouse move waits in the queue, the latest; a click keeps the moves before it
// before it and the moves after it after it.
TEST_F(WindowTest, WaitingMouseMovesMergeIntoTheLatestAroundClicks)
{
    // A message outside the input kinds; it does not bound the merging as a click does.
    constexpr UINT kProgramMessage = WM_USER + 7;
    HWND frame = Frame();
    HWND child = Child(frame, 200, 150);
    ShowWindow(frame, SW_SHOWNORMAL);
    Drain();
    Log().clear();
    QWidget* w = vt::ClientWidget(child);
    QTest::mouseMove(w, QPoint(10, 11));
    PostMessageA(frame, kProgramMessage, 0, 0);  // the program's own message between moves
    QTest::mouseMove(w, QPoint(20, 21));
    QTest::mouseMove(w, QPoint(30, 31));
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, 31));
    QTest::mouseMove(w, QPoint(40, 41));
    QTest::mouseMove(w, QPoint(50, 51));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(50, 51));
    QTest::mouseMove(w, QPoint(60, 61));
    QTest::mouseMove(w, QPoint(70, 71));
    Drain();
    std::vector<std::pair<UINT, LPARAM>> got;
    for (const Heard& h : Log())
        if (h.msg == WM_MOUSEMOVE || h.msg == WM_LBUTTONDOWN || h.msg == WM_LBUTTONUP ||
            h.msg == kProgramMessage)
            got.emplace_back(h.msg, h.msg == kProgramMessage ? 0 : h.lParam);
    // The move to 10, 11 waited ahead of the program's message, but merging into 30, 31 puts the
    // one remaining move behind it. The press then closes that group: 40, 41 merges into 50, 51
    // before the release, and 60, 61 into 70, 71 after it.
    const std::vector<std::pair<UINT, LPARAM>> want = {
        {kProgramMessage, 0},
        {WM_MOUSEMOVE, MAKELPARAM(30, 31)},
        {WM_LBUTTONDOWN, MAKELPARAM(30, 31)},
        {WM_MOUSEMOVE, MAKELPARAM(50, 51)},
        {WM_LBUTTONUP, MAKELPARAM(50, 51)},
        {WM_MOUSEMOVE, MAKELPARAM(70, 71)},
    };
    EXPECT_EQ(got, want);
}

// A key's press or release bounds the merging as a click does, the system keys' too.
TEST_F(WindowTest, WaitingMouseMovesMergeOnlyUpToAKey)
{
    HWND frame = Frame();
    HWND child = Child(frame, 200, 150);
    ShowWindow(frame, SW_SHOWNORMAL);
    QWidget* w = vt::ClientWidget(child);
    // Each row is a single press or release with the message it must give; Alt turns the plain key
    // messages into the system ones.
    const struct {
        bool press;
        Qt::KeyboardModifiers modifiers;
        UINT message;
    } keys[] = {{true, Qt::NoModifier, WM_KEYDOWN},
                {false, Qt::NoModifier, WM_KEYUP},
                {true, Qt::AltModifier, WM_SYSKEYDOWN},
                {false, Qt::AltModifier, WM_SYSKEYUP}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.message);
        Drain();
        Log().clear();
        QTest::mouseMove(w, QPoint(10, 11));
        QTest::mouseMove(w, QPoint(20, 21));
        // Sent as a single event because a key click would bring press and release together, and
        // each must bound the merging on its own.
        QKeyEvent key(k.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F2, k.modifiers);
        QApplication::sendEvent(w, &key);
        QTest::mouseMove(w, QPoint(30, 31));
        QTest::mouseMove(w, QPoint(40, 41));
        Drain();
        std::vector<std::pair<UINT, LPARAM>> got;
        // The key's lParam is replaced by 0, as only its place between the moves is compared. The
        // first pair of moves must end as 20, 21 and the second as 40, 41.
        for (const Heard& h : Log())
            if (h.hwnd == child && (h.msg == WM_MOUSEMOVE || h.msg == k.message))
                got.emplace_back(h.msg, h.msg == WM_MOUSEMOVE ? h.lParam : 0);
        const std::vector<std::pair<UINT, LPARAM>> want = {
            {WM_MOUSEMOVE, MAKELPARAM(20, 21)}, {k.message, 0}, {WM_MOUSEMOVE, MAKELPARAM(40, 41)}};
        EXPECT_EQ(got, want);
    }
}

// Disabling the frame also stops input to its child. The close box counts as input here and sends
// no WM_CLOSE while the frame is disabled.
TEST_F(WindowTest, DisabledWindowDropsInputAndCloseBox)
{
    HWND frame = Frame();
    HWND child = Child(frame);
    ShowWindow(frame, SW_SHOWNORMAL);
    Drain();
    Log().clear();
    vt::EnableInput(frame, false);
    QTest::mouseClick(vt::ClientWidget(child), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(vt::ClientWidget(child), Qt::Key_F2);
    vt::WindowWidget(frame)->close();
    // Enabled before the queue runs, so the zero counts show that the input was dropped on arrival
    // and not merely held back until now.
    vt::EnableInput(frame, true);
    Drain();
    EXPECT_EQ(Count(WM_LBUTTONDOWN) + Count(WM_KEYDOWN) + Count(WM_CLOSE), 0);
    // Enabled again: the close box asks the program, and the window stays until it agrees.
    onMessage = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) { return m == WM_CLOSE; };
    vt::WindowWidget(frame)->close();
    Drain();
    EXPECT_EQ(Count(WM_CLOSE, frame), 1);
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_TRUE(vt::WindowWidget(frame)->isVisible());
}

// Activation and minimising go through the window system, so the test pumps events instead of
// expecting the messages when ShowWindow returns. The words of WM_ACTIVATE differ between the
// builds: the 16-bit one has the state alone in wParam, the 32-bit one has it in the low word.
TEST_F(WindowTest, MinimiseAndActivationAreReported)
{
    HWND frame = Frame();
    ShowWindow(frame, SW_SHOWNORMAL);
    ASSERT_TRUE(PumpUntil([&] { return Count(WM_ACTIVATE, frame) > 0; }));
    auto act = Heard_(WM_ACTIVATE).back();
#ifdef VT_BUILD16
    EXPECT_EQ(act.wParam, WPARAM(WA_ACTIVE));
    EXPECT_EQ(HIWORD(act.lParam), 0);
#else
    EXPECT_EQ(LOWORD(act.wParam), WA_ACTIVE);
    EXPECT_EQ(HIWORD(act.wParam), 0);
#endif
    Log().clear();
    ShowWindow(frame, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(frame));
    // The result is not checked here, because the assertion on the list of sizes fails if nothing
    // came.
    PumpUntil([&] { return Count(WM_SIZE, frame) > 0; }, 500);
    auto sizes = Heard_(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wParam, WPARAM(SIZE_MINIMIZED));
    ShowWindow(frame, SW_RESTORE);
    EXPECT_FALSE(IsIconic(frame));
    Drain();
    EXPECT_EQ(Heard_(WM_SIZE).back().wParam, WPARAM(SIZE_RESTORED));
}

// An activation change of a minimised window carries the minimised flag in the word the
// build's frame reads it from: the high word of lParam in the 16-bit build, of wParam in
// the 32-bit build.
TEST_F(WindowTest, ActivationOfAMinimisedWindowCarriesTheMinimisedFlag)
{
    HWND frame = Frame();
    ShowWindow(frame, SW_SHOWNORMAL);
    ShowWindow(frame, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(frame));
    Drain();
    Log().clear();
    // Sent to the widget by hand, so the message does not depend on whether the window system
    // reports activation for a minimised window.
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(vt::WindowWidget(frame), &change);
    ASSERT_TRUE(PumpUntil([&] { return Count(WM_ACTIVATE, frame) > 0; }));
    auto act = Heard_(WM_ACTIVATE).back();
#ifdef VT_BUILD16
    EXPECT_EQ(HIWORD(act.lParam), 1);
    EXPECT_EQ(HIWORD(act.wParam), 0);
#else
    EXPECT_EQ(HIWORD(act.wParam), 1);
    EXPECT_EQ(HIWORD(act.lParam), 0);
#endif
}

// Changing window flags makes Qt hide a widget, so a shown frame has to be shown again in the same
// place. Hence the checks on visibility and on the rectangle besides the flag itself.
TEST_F(WindowTest, TopMostFollowsSetWindowPos)
{
    HWND frame = Frame();
    ShowWindow(frame, SW_SHOWNORMAL);
    RECT before, after;
    GetWindowRect(frame, &before);
    // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE.
    SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    QWidget* w = vt::WindowWidget(frame);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->isVisible());
    SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    GetWindowRect(frame, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// The screen size reported is the available area, without panels or task bars, so a program that
// fits its frame to it stays clear of them.
TEST_F(WindowTest, ScreenMetricsAreTheScreens)
{
    QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), avail.height());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), avail.width());
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYMENU), 0);
}

}  // namespace

namespace {

// Covers handles laid over widgets that the layer did not create. The handle and the widget end
// separately: deleting the widget ends its handle, while destroying the handle only hides the
// widget, which the test must then delete itself.
TEST_F(WindowTest, WrappedWidgetIsAWindowUntilItGoes)
{
    HWND owner = Frame();
    auto* dialog = new QWidget(nullptr, Qt::Dialog);
    HWND dlg = vt::WrapWidget(dialog, owner, 0, nullptr, true);
    auto* label = new QWidget(dialog);
    HWND item = vt::WrapWidget(label, dlg, 1003, nullptr, false);
    ASSERT_TRUE(IsWindow(dlg));
    EXPECT_EQ(vt::FindChild(dlg, 1003), item);
    EXPECT_EQ(GetParent(item), dlg);
    QString shown;
    // With a sink set, a new text is handed over already converted from CP932, so the owner
    // decides how to show it; the dialog has none and gets its window title set.
    vt::Win(item)->textSink = [&](const QString& t) { shown = t; };
    SetWindowTextA(item, "\x8D\x82\x93\xBE\x93\x5F");  // 高得点
    EXPECT_EQ(shown, QString::fromUtf8("高得点"));
    SetWindowTextA(dlg, "Vitrel");
    EXPECT_EQ(dialog->windowTitle(), QString("Vitrel"));
    EXPECT_TRUE(MoveWindow(dlg, 20, 30, 200, 150, TRUE));
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom - r.top, 150);
    // Destroying the handle leaves the widget to its owner; deleting the widget ends the handle.
    delete label;
    EXPECT_FALSE(IsWindow(item));
    EXPECT_EQ(vt::FindChild(dlg, 1003), nullptr);
    DestroyWindow(dlg);
    EXPECT_FALSE(IsWindow(dlg));
    Drain();
    EXPECT_FALSE(dialog->isVisible());
    delete dialog;
    // A window made later may take the old address; the old widget's end must not touch it.
    HWND again = Child(owner);
    EXPECT_TRUE(IsWindow(again));
}

}  // namespace

namespace {

// Compares the calls with each other and not with fixed screen positions, as the window system may
// place the frame elsewhere than at 100, 50.
TEST_F(WindowTest, ScreenCoordinatesAgreeAcrossWindows)
{
    HWND frame = Frame();
    HWND child = Child(frame);
    MoveWindow(frame, 100, 50, 500, 400, TRUE);
    MoveWindow(child, 10, 20, 64, 32, TRUE);
    ShowWindow(frame, SW_SHOWNORMAL);
    Drain();
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(frame, &origin));
    POINT p{3, 4};
    ASSERT_TRUE(ClientToScreen(child, &p));
    // Frame's client origin, plus the child's place in it, plus the point in the child: 13 to the
    // right of the origin and 24 below it.
    EXPECT_EQ(p.x, origin.x + 10 + 3);
    EXPECT_EQ(p.y, origin.y + 20 + 4);
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, origin.x + 10);
    EXPECT_EQ(r.top, origin.y + 20);
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 32);
    GetWindowRect(frame, &r);
    EXPECT_LE(r.left, origin.x);  // the client area lies inside the window
    // Strictly above, because the caption always takes some height, while the side border may have
    // no width.
    EXPECT_LT(r.top, origin.y);
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(ClientToScreen(nullptr, &p));
}

}  // namespace
