// Dialogs from templates: controls at the pixels of their dialog units, the procedure's
// messages, Enter, Esc and the close box, CP932 texts on screen.
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cstring>

#include "platform/layer.h"
#include "platform/user/dialog.h"
#include "tests/platform/ui_fixture.h"

namespace {

// Kept at file scope because the dialog procedure is a plain function pointer and can't capture a
// test's locals. The procedure writes it, and the test reads it inside the modal handler or after
// the dialog has returned.
struct ProcLog {
    std::vector<std::pair<UINT, WPARAM>> seen;
    LPARAM initParam = 0;
    HWND initFocus = nullptr;
    bool endOnOkCancel = true;  // as the program's procedures do
    BOOL initResult = TRUE;
} procLog;

// Logs only WM_INITDIALOG and WM_COMMAND, so the tests can count entries exactly: one for opening,
// then one per command. Everything else returns FALSE and is left to the default dialog handling.
INT_PTR TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        procLog.initParam = lParam;
        procLog.initFocus = (HWND)wParam;
        procLog.seen.emplace_back(msg, wParam);
        return procLog.initResult;
    case WM_COMMAND:
        procLog.seen.emplace_back(msg, wParam);
        if (procLog.endOnOkCancel && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            // The offset of 100 keeps a normal end apart from the -1 of a failed open: IDOK (1)
            // ends with 101, IDCANCEL (2) with 102.
            EndDialog(dialog, 100 + LOWORD(wParam));
            return TRUE;
        }
        // Other commands, such as T_RESET, are logged but leave the dialog open.
        return FALSE;
    }
    return FALSE;
}

class DialogTest : public UiTest {
public:
    void SetUp() override
    {
        UiTest::SetUp();
        procLog = ProcLog{};
    }
    // Doesn't return until the dialog has ended, so the handler that answers it must be registered
    // with OnNextModal before this call.
    INT_PTR Open(HWND owner, LPARAM param = 0)
    {
        return DialogBoxParamA(nullptr, "T_DIALOG", owner, TestDialogProc, param);
    }
};

struct Placement {
    int id;
    RECT pixels;
};

TEST_F(DialogTest, ControlsSitAtTwicePixelsOfTheirUnits)
{
    HWND frame = Frame();
    QPoint clientOrigin = vt::ClientWidget(frame)->mapToGlobal(QPoint(0, 0));
    QPoint dialogPos;
    QSize dialogSize;
    std::vector<vt::test::Control> controls;
    // The handler runs while Open is still waiting, so it may capture the locals by reference. The
    // geometry is copied out here because the widgets can't be asked once the dialog has ended.
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        QWidget* w = vt::WindowWidget(m.Hwnd());
        dialogPos = w->pos();
        dialogSize = w->size();
        controls = m.Controls();
        EXPECT_EQ(procLog.initFocus, GetDlgItem(m.Hwnd(), IDOK));  // the first tab stop
        m.Press(IDOK);
    });
    EXPECT_EQ(Open(frame, 77), 101);
    EXPECT_EQ(procLog.initParam, 77);
    // At (10, 10) units from the owner's client area, 150 x 105 units of client size.
    EXPECT_EQ(dialogPos, clientOrigin + QPoint(20, 20));
    EXPECT_EQ(dialogSize, QSize(300, 210));
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(controls.size(), 6u);
    // Rows are left, top, right, bottom. A control at x, y with size w, h in units gives 2x, 2y,
    // 2(x+w), 2(y+h): 45, 5, 20, 12 becomes 90, 10, 130, 34. The icon differs, as only its
    // position is doubled: 8, 40 gives 16, 80, and 32 pixels are added each way.
    const RECT expected[] = {
        {90, 10, 130, 34},    // static 45, 5, 20, 12
        {50, 30, 120, 54},    // right-aligned static 25, 15, 35, 12
        {20, 138, 280, 140},  // the rule: 1 unit high is 2 px
        {16, 80, 48, 112},    // icon at 8, 40, its own 32 x 32 size
        {30, 176, 130, 204},  // OK 15, 88, 50, 14
        {170, 176, 270, 204}, // Reset 85, 88, 50, 14
    };
    for (size_t i = 0; i < controls.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(controls[i].rect.left, expected[i].left);
        EXPECT_EQ(controls[i].rect.top, expected[i].top);
        EXPECT_EQ(controls[i].rect.right, expected[i].right);
        EXPECT_EQ(controls[i].rect.bottom, expected[i].bottom);
    }
    EXPECT_EQ(controls[0].text, "初級");
    EXPECT_EQ(controls[5].text, "ﾘｾｯﾄ(R)");
    EXPECT_TRUE(controls[4].isDefault);
    EXPECT_TRUE(controls[4].focused);  // TRUE from WM_INITDIALOG: the default button
}

struct EndCase {
    const char* name;
    std::function<void(const vt::test::Modal&)> act;
    WORD command;
};

TEST_F(DialogTest, EnterEscAndCloseBoxGiveTheirIds)
{
    HWND frame = Frame();
    const EndCase cases[] = {
        {"enter", [](const vt::test::Modal& m) { m.Enter(); }, IDOK},
        {"escape", [](const vt::test::Modal& m) { m.Escape(); }, IDCANCEL},
        {"close box", [](const vt::test::Modal& m) { m.CloseBox(); }, IDCANCEL},
        {"ok button", [](const vt::test::Modal& m) { m.Press(IDOK); }, IDOK},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty log, because the checks below expect the command at index 1,
        // right after WM_INITDIALOG.
        procLog = ProcLog{};
        vt::test::OnNextModal(c.act);
        EXPECT_EQ(Open(frame), 100 + c.command);
        ASSERT_EQ(procLog.seen.size(), 2u);
        EXPECT_EQ(procLog.seen[1].first, (UINT)WM_COMMAND);
        EXPECT_EQ(LOWORD(procLog.seen[1].second), c.command);
    }
    // Enter on a focused push button gives that button.
    procLog = ProcLog{};
    // The procedure doesn't end the dialog on T_RESET, so Escape has to follow or Open would not
    // return. That makes three entries: WM_INITDIALOG, T_RESET, IDCANCEL.
    vt::test::OnNextModal([](const vt::test::Modal& m) {
        HWND reset = GetDlgItem(m.Hwnd(), T_RESET);
        vt::ClientWidget(reset)->setFocus();
        m.Enter();
        m.Escape();
    });
    Open(frame);
    ASSERT_EQ(procLog.seen.size(), 3u);
    EXPECT_EQ(LOWORD(procLog.seen[1].second), T_RESET);
}

TEST_F(DialogTest, ProcedureThatIgnoresOkKeepsTheDialogOpen)
{
    HWND frame = Frame();
    // Makes the procedure return FALSE for IDOK and IDCANCEL too, so a dialog that closed by
    // itself on either would show up here.
    procLog.endOnOkCancel = false;
    bool stillOpen = false;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        m.Enter();
        m.Escape();
        m.CloseBox();
        stillOpen = m.IsOpen() && vt::WindowWidget(m.Hwnd())->isVisible();
        // No command ends the dialog in this test, so it is ended directly. The value 5 can't come
        // from the procedure, whose results are 101 and 102, so it proves that this call was the
        // one that closed it.
        m.Later(30, [](const vt::test::Modal& later) { EndDialog(later.Hwnd(), 5); });
    });
    EXPECT_EQ(Open(frame), 5);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(procLog.seen.size(), 4u);  // init, then the three commands
}

TEST_F(DialogTest, DialogTextsAreCp932BothWays)
{
    HWND frame = Frame();
    std::string shownScore, shownTitle, readBack;
    UINT readLength = 0;
    QImage grabbed, reference;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        HWND dlg = m.Hwnd();
        EXPECT_TRUE(SetDlgItemTextA(dlg, T_SCORE, kCpScore));
        EXPECT_TRUE(SetWindowTextA(dlg, kCpTitle));
        // No control has the id 999, and the call must report that rather than succeed quietly.
        EXPECT_FALSE(SetDlgItemTextA(dlg, 999, kCpScore));
        shownScore = m.ControlById(T_SCORE)->text;
        shownTitle = vt::WindowWidget(dlg)->windowTitle().toStdString();
        char buf[32];
        // The length is in CP932 bytes without the terminator, which is why it is compared with
        // strlen of the source bytes and not with the number of characters shown.
        readLength = GetDlgItemTextA(dlg, T_SCORE, buf, sizeof buf);
        readBack = buf;
        grabbed = m.Grab(T_SCORE);
        // The same text in the same font, right-aligned in a label-sized image.
        QWidget* label = vt::ClientWidget(GetDlgItem(dlg, T_SCORE));
        // The dialog's font has the glyphs: no empty boxes in place of the text.
        QFontMetrics fm(label->font());
        for (char32_t ch : {U'☆', U'初', U'級', U'ｹ'})
            EXPECT_TRUE(fm.inFontUcs4(ch)) << (unsigned)ch;
        reference = QImage(grabbed.size(), grabbed.format());
        // The grabbed image may hold more than one device pixel per logical pixel. With the same
        // ratio set, the painter's logical coordinates land on the same device pixels as in the
        // label.
        reference.setDevicePixelRatio(grabbed.devicePixelRatio());
        reference.fill(label->palette().color(QPalette::Window));
        QPainter p(&reference);
        p.setFont(label->font());
        p.setPen(label->palette().color(QPalette::WindowText));
        p.drawText(QRect(QPoint(0, 0), label->size()), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromUtf8("☆ 12345"));
        p.end();
        m.Press(IDOK);
    });
    Open(frame);
    EXPECT_EQ(shownScore, "☆ 12345");
    EXPECT_EQ(shownTitle, "ハイスコア - チャレンジ");
    EXPECT_EQ(readBack, std::string(kCpScore));
    EXPECT_EQ(readLength, std::strlen(kCpScore));
    ASSERT_FALSE(grabbed.isNull());
    // QImage comparison also looks at the format, so both sides are brought to RGB32 first.
    EXPECT_EQ(grabbed.convertToFormat(QImage::Format_RGB32), reference.convertToFormat(QImage::Format_RGB32));
    // The star really was drawn: the image is not blank.
    QImage blank(grabbed.size(), QImage::Format_RGB32);
    // The text sits at the top right, so the bottom left pixel is taken as the background colour.
    // An image filled with it must differ from the grab, which guards against both the label and
    // the reference being empty.
    blank.fill(grabbed.convertToFormat(QImage::Format_RGB32).pixel(0, grabbed.height() - 1));
    EXPECT_NE(grabbed.convertToFormat(QImage::Format_RGB32), blank);
}

TEST_F(DialogTest, UnknownTemplateAndStaleHandles)
{
    HWND frame = Frame();
    // A template that can't be found gives -1 without opening anything, so no modal handler is
    // registered for it.
    EXPECT_EQ(DialogBoxParamA(nullptr, "NO_DIALOG", frame, TestDialogProc, 0), -1);
    EXPECT_FALSE(EndDialog(frame, 1));  // not a dialog
    EXPECT_EQ(GetDlgItem(frame, IDOK), nullptr);
    HWND dialog = nullptr;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        // The handle is kept past the end of the dialog on purpose: the calls after Open must fail
        // on it instead of reaching a destroyed window.
        dialog = m.Hwnd();
        m.Press(IDOK);
    });
    Open(frame);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(SetDlgItemTextA(dialog, T_SCORE, "x"));
    char buf[4] = "abc";
    EXPECT_EQ(GetDlgItemTextA(dialog, T_SCORE, buf, sizeof buf), 0u);
}

TEST_F(DialogTest, SixteenBitFormTakesTheProcedureInstance)
{
    HWND frame = Frame();
    FARPROC instance = MakeProcInstance(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(TestDialogProc)), nullptr);
    vt::test::OnNextModal([](const vt::test::Modal& m) { m.Escape(); });
    // The instance stands in for the procedure while the dialog runs, so it is freed only after
    // DialogBox has returned. Escape gives IDCANCEL, hence 102.
    EXPECT_EQ(DialogBox(nullptr, "T_DIALOG", frame, instance), 100 + IDCANCEL);
    FreeProcInstance(instance);
}

}  // namespace
