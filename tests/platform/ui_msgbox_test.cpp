// Message boxes: Japanese buttons, the answers of each kind, CP932 texts, the log.
#include "tests/platform/ui_fixture.h"

namespace {

class MessageBoxTest : public UiTest {};

// buttons and ids run in parallel: entry i of one describes the same button as entry i of the
// other, left in the order the box lists its controls. The first entry is also the default button.
struct BoxCase {
    UINT type;
    std::vector<std::string> buttons;
    std::vector<int> ids;
    // The answer to both Esc and the close box. It is IDCANCEL where the box has a Cancel button;
    // a plain MB_OK box has none and answers IDOK.
    int onEscape;
};

TEST_F(MessageBoxTest, ButtonsAndAnswersOfEachKind)
{
    HWND frame = Frame();
    const BoxCase cases[] = {
        {MB_OK, {"OK"}, {IDOK}, IDOK},
        {MB_OK | MB_ICONEXCLAMATION, {"OK"}, {IDOK}, IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, {"OK", "キャンセル"}, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_RETRYCANCEL, {"再試行(R)", "キャンセル"}, {IDRETRY, IDCANCEL}, IDCANCEL},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Each button answers with its id.
        for (int id : c.ids) {
            // The handler is set before the call because MessageBoxA returns only once the box has
            // closed. It runs inside that call, so capturing c and id by reference is sound.
            vt::test::OnNextModal([&](const vt::test::Modal& m) {
                auto controls = m.Controls();
                // A failed ASSERT leaves only this lambda, not the test. It stops the loop below
                // from indexing past buttons and ids.
                ASSERT_EQ(controls.size(), c.buttons.size());
                for (size_t i = 0; i < controls.size(); i++) {
                    EXPECT_EQ(controls[i].text, c.buttons[i]);
                    EXPECT_EQ(controls[i].id, c.ids[i]);
                }
                EXPECT_TRUE(controls[0].isDefault);
                m.Press(id);
            });
            EXPECT_EQ(MessageBoxA(frame, kCpMessage, kCpCaption, c.type), id);
        }
        // Esc and the close box, and Enter on the default (first) button.
        vt::test::OnNextModal([](const vt::test::Modal& m) { m.Escape(); });
        EXPECT_EQ(MessageBoxA(frame, kCpMessage, kCpCaption, c.type), c.onEscape);
        vt::test::OnNextModal([](const vt::test::Modal& m) { m.CloseBox(); });
        EXPECT_EQ(MessageBoxA(frame, kCpMessage, kCpCaption, c.type), c.onEscape);
        vt::test::OnNextModal([](const vt::test::Modal& m) { m.Enter(); });
        EXPECT_EQ(MessageBoxA(frame, kCpMessage, kCpCaption, c.type), c.ids[0]);
    }
}

TEST_F(MessageBoxTest, TextsAreShownAsJapaneseAndLogged)
{
    HWND frame = Frame();
    // The first box is owned by this child window, not by the frame itself.
    HWND field = Child(frame);
    vt::test::OnNextModal([](const vt::test::Modal& m) {
        EXPECT_EQ(m.Kind(), vt::test::ModalKind::MessageBox);
        EXPECT_EQ(m.Text(), "ファイルがオープンできません。");
        EXPECT_EQ(m.Caption(), "Vitrel!");
        EXPECT_EQ(m.TextCp932(), std::string(kCpMessage));
        m.Press(IDOK);
    });
    MessageBoxA(field, kCpMessage, kCpCaption, MB_OK | MB_ICONEXCLAMATION);
    // No handler: the box is cancelled at once and logged as unanswered.
    EXPECT_EQ(MessageBoxA(nullptr, kCpHalfWidth, kCpCaption, MB_OKCANCEL), IDCANCEL);
    // Entries stand in the order the boxes were opened: the answered one first, the one without a
    // handler second.
    auto log = vt::test::ModalLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].type, (UINT)(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(log[0].result, IDOK);
    EXPECT_TRUE(log[0].answered);
    EXPECT_EQ(log[1].text, "ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)");
    EXPECT_EQ(log[1].result, IDCANCEL);
    EXPECT_FALSE(log[1].answered);
}

TEST_F(MessageBoxTest, BoxOpenedFromADialogTakesTheNextHandler)
{
    HWND frame = Frame();
    std::vector<std::string> order;
    vt::test::OnNextModal([&](const vt::test::Modal& outer) {
        order.push_back("outer open");
        // Set while the outer handler is running, so it goes to the next box to open, the one from
        // the MessageBoxA call below. That call returns before the outer box is answered.
        vt::test::OnNextModal([&](const vt::test::Modal& inner) {
            order.push_back("inner " + inner.Caption());
            EXPECT_EQ(inner.Owner(), outer.Owner());
            inner.Press(IDCANCEL);
        });
        int r = MessageBoxA(outer.Owner(), kCpMessage, kCpCaption, MB_OKCANCEL);
        order.push_back(r == IDCANCEL ? "inner cancelled" : "inner other");
        outer.Press(IDOK);
    });
    EXPECT_EQ(MessageBoxA(frame, kCpMessage, kCpCaption, MB_OK), IDOK);
    // For the inner box to finish inside the outer one, its two entries must follow "outer open",
    // and the outer call must still return its own IDOK.
    EXPECT_EQ(order, (std::vector<std::string>{"outer open", "inner Vitrel!", "inner cancelled"}));
}

TEST_F(MessageBoxTest, BoxLeftOpenByItsHandlerIsCancelledInTheEnd)
{
    HWND frame = Frame();
    vt::test::SetWatchdog(50);
    // A handler whose assertion failed before it answered: the box does not wait for ever.
    vt::test::OnNextModal([](const vt::test::Modal&) {});
    EXPECT_EQ(MessageBoxA(frame, kCpMessage, kCpCaption, MB_OKCANCEL), IDCANCEL);
    // A pending Later() keeps it open past the watchdog.
    vt::test::OnNextModal([](const vt::test::Modal& m) {
        // 150 is well beyond the watchdog's 50, so IDOK can come back only if the pending call
        // holds the watchdog off.
        m.Later(150, [](const vt::test::Modal& later) { later.Press(IDOK); });
    });
    EXPECT_EQ(MessageBoxA(frame, kCpMessage, kCpCaption, MB_OKCANCEL), IDOK);
    // Done ahead of the ASSERT below, which would leave the test early with the short limit still
    // set.
    vt::test::SetWatchdog(0);
    auto log = vt::test::ModalLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].answered);
    EXPECT_TRUE(log[1].answered);
}

TEST_F(MessageBoxTest, BoxOfAWindowNotYetShownStandsAlone)
{
    // Created without WS_VISIBLE and never shown, so a box owned by its child has no visible
    // window to belong to.
    HWND hidden = CreateWindowExA(0, "T_FRAME", "", WS_CAPTION, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    windows.push_back(hidden);
    HWND shown = Frame();
    // Owner and expected Qt parent. For the shown frame the parent is the widget of the frame,
    // although the owner passed is its child.
    const std::pair<HWND, QWidget*> cases[] = {{Child(hidden), nullptr},
                                               {Child(shown), vt::WindowWidget(shown)}};
    for (auto [owner, expected] : cases) {
        // A marker that is neither null nor a real widget, and is only compared. If no message box
        // were found, the first case, which expects nullptr, would otherwise pass.
        QWidget* parent = reinterpret_cast<QWidget*>(1);
        vt::test::OnNextModal([&](const vt::test::Modal& m) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("QMessageBox"))
                    parent = w->parentWidget();
            m.Press(IDOK);
        });
        MessageBoxA(owner, kCpMessage, kCpCaption, MB_OK);
        EXPECT_EQ(parent, expected);
    }
}

TEST_F(MessageBoxTest, OwnerDestroyedWhileOpenEndsTheBoxAndDialog)
{
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "message box");
        HWND frame = Frame();
        vt::test::OnNextModal([frame](const vt::test::Modal& m) {
            DestroyWindow(frame);
            // Keeps a message box that outlived its owner from hanging the test: it would then
            // return IDOK and fail the check for IDCANCEL.
            m.Later(300, [](const vt::test::Modal& still) { still.Press(IDOK); });
        });
        // The dialog has no procedure of its own, so nothing in the test calls EndDialog; its
        // IDCANCEL has to come from the owner's destruction.
        int r = dialog ? (int)DialogBoxParamA(nullptr, "T_DIALOG", frame, nullptr, 0)
                       : MessageBoxA(frame, kCpMessage, kCpCaption, MB_OKCANCEL);
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_FALSE(IsWindow(frame));
    }
}

}  // namespace
