// Accelerators: a listed key becomes WM_COMMAND with high word 1, whichever window of the
// program the key was addressed to; other keys go on to their window.
#include <QKeyEvent>
#include <QTest>

#include "tests/platform/ui_fixture.h"

namespace {

class AccelTest : public UiTest {};

struct KeyCase {
    Qt::Key key;
    WORD command;
};

TEST_F(AccelTest, ListedKeysBecomeCommandsFromAnyWindow)
{
    HACCEL accel = LoadAcceleratorsA(nullptr, "T_ACCEL");
    ASSERT_NE(accel, nullptr);
    HWND frame = Frame();
    HWND child = Child(frame);
    const KeyCase keys[] = {
        {Qt::Key_F1, T_HOWTO}, {Qt::Key_End, T_HOWTO}, {Qt::Key_F2, T_START}, {Qt::Key_Return, T_START}};
    for (HWND target : {frame, child}) {
        for (const KeyCase& k : keys) {
            SCOPED_TRACE(testing::Message() << "key " << k.key << (target == frame ? " frame" : " child"));
            SeenLog().clear();
            QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
            QApplication::sendEvent(vt::ClientWidget(target), &press);
            Pump(5, frame, accel);
            auto commands = Messages(WM_COMMAND);
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].hwnd, frame);
            EXPECT_EQ(commands[0].wParam, MAKEWPARAM(k.command, 1));
            // Translated, so not dispatched as a key.
            EXPECT_TRUE(Messages(WM_KEYDOWN).empty());
        }
    }
    // A key outside the table reaches its window.
    SeenLog().clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(vt::ClientWidget(child), &press);
    Pump(5, frame, accel);
    EXPECT_TRUE(Messages(WM_COMMAND).empty());
    auto keysSeen = Messages(WM_KEYDOWN, child);
    ASSERT_EQ(keysSeen.size(), 1u);
    EXPECT_EQ(keysSeen[0].wParam, (WPARAM)'A');
}

TEST_F(AccelTest, OnlyKeyDownMessagesTranslate)
{
    HACCEL accel = LoadAcceleratorsA(nullptr, "T_ACCEL");
    HWND frame = Frame();
    MSG up{frame, WM_KEYUP, VK_F2, 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(frame, accel, &up), 0);
    MSG other{frame, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(frame, accel, &other), 0);
    MSG f2{frame, WM_KEYDOWN, VK_F2, 0, 0, {}};
    EXPECT_NE(TranslateAcceleratorA(frame, accel, &f2), 0);
    EXPECT_EQ(TranslateAcceleratorA(frame, nullptr, &f2), 0);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "NO_ACCEL"), nullptr);
    ASSERT_EQ(Messages(WM_COMMAND).size(), 1u);
}

// The table's keys are plain keys: with Shift, Ctrl or Alt held a listed key is another key,
// and goes on to its window.
TEST_F(AccelTest, AListedKeyWithAModifierHeldIsNoCommand)
{
    HACCEL accel = LoadAcceleratorsA(nullptr, "T_ACCEL");
    HWND frame = Frame();
    QWidget* w = vt::ClientWidget(frame);
    const std::pair<Qt::Key, Qt::KeyboardModifier> held[] = {
        {Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Control, Qt::ControlModifier},
        {Qt::Key_Alt, Qt::AltModifier}};
    MSG f2{frame, WM_KEYDOWN, VK_F2, 0, 0, {}};
    for (const auto& [key, modifier] : held) {
        SCOPED_TRACE(key);
        QTest::keyPress(w, key, modifier);
        EXPECT_EQ(TranslateAcceleratorA(frame, accel, &f2), 0);
        QTest::keyRelease(w, key, Qt::NoModifier);
        EXPECT_NE(TranslateAcceleratorA(frame, accel, &f2), 0);
    }
}

}  // namespace
