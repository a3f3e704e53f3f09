// Every modal box keeps the program's timers running and keeps mouse input from its owner.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/ui_fixture.h"

namespace {

INT_PTR EndingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void Click(HWND hwnd)
{
    QWidget* client = vt::ClientWidget(hwnd);
    QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, client->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, client->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &press);
    QApplication::sendEvent(client, &release);
}

struct ModalCase {
    const char* name;
    std::function<void(HWND owner)> open;
    std::function<void(const vt::test::Modal&)> close;
};

// One of each kind of box, owned by the window it is given; file receives a chosen name.
std::vector<ModalCase> EachKind(HMENU popup, char (&file)[256])
{
    return {
        {"message box", [](HWND o) { MessageBoxA(o, kCpMessage, kCpCaption, MB_OK); },
         [](const vt::test::Modal& m) { m.Press(IDOK); }},
        {"dialog", [](HWND o) { DialogBoxParamA(nullptr, "T_DIALOG", o, EndingProc, 0); },
         [](const vt::test::Modal& m) { m.Press(IDOK); }},
        {"popup menu",
         [popup](HWND o) { TrackPopupMenu(GetSubMenu(popup, 0), TPM_RIGHTBUTTON, 5, 5, 0, o, nullptr); },
         [](const vt::test::Modal& m) { m.Cancel(); }},
        {"file chooser",
         [&file](HWND o) {
             OPENFILENAMEA ofn{};
             ofn.lStructSize = sizeof ofn;
             ofn.hwndOwner = o;
             ofn.lpstrFile = file;
             ofn.nMaxFile = sizeof file;
             ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
             GetOpenFileNameA(&ofn);
         },
         [](const vt::test::Modal& m) { m.Cancel(); }},
    };
}

// The box's own window: the one shown besides the owner's.
QWindow* BoxWindow(QWindow* owner)
{
    QWindow* box = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w != owner) {
            EXPECT_EQ(box, nullptr) << "one box at a time";
            box = w;
        }
    return box;
}

class ModalTest : public UiTest {};

// A child window's box keeps the mouse from its whole frame.
TEST_F(ModalTest, TimersRunAndOwnerGetsNoMouseWhileOpen)
{
    HWND frame = Frame();
    HWND child = Child(frame);
    HMENU popup = LoadMenuA(nullptr, "T_POPUP");
    char file[256] = "";
    for (HWND owner : {frame, child}) {
        for (const ModalCase& c : EachKind(popup, file)) {
            SCOPED_TRACE(std::string(c.name) + (owner == child ? " of the child" : " of the frame"));
            SeenLog().clear();
            ASSERT_NE(SetTimer(frame, 7, 10, nullptr), 0u);
            bool handled = false;
            // The box stays open until the frame's timer has ticked four times (at most 5 s), so
            // that a slow machine makes the test take longer rather than fail.
            QElapsedTimer opened;
            std::function<void(const vt::test::Modal&)> clickOnceTicked = [&](const vt::test::Modal& open) {
                if (Messages(WM_TIMER, frame).size() < 4 && opened.elapsed() < 5000) {
                    open.Later(10, clickOnceTicked);
                    return;
                }
                Click(frame);
                open.Later(20, c.close);
            };
            vt::test::OnNextModal([&](const vt::test::Modal& m) {
                handled = true;
                opened.start();
                m.Later(120, clickOnceTicked);
            });
            c.open(owner);
            KillTimer(frame, 7);
            EXPECT_TRUE(handled);
            EXPECT_GE(Messages(WM_TIMER, frame).size(), 4u);
            Pump(5);
            EXPECT_TRUE(Messages(WM_LBUTTONDOWN, frame).empty());
            // Once the box has gone, the same click arrives.
            Click(frame);
            Pump(5);
            EXPECT_EQ(Messages(WM_LBUTTONDOWN, frame).size(), 1u);
        }
    }
    DestroyMenu(popup);
}

// Every box is transient for its owner's top-level window, so that a compositor that places
// windows itself (Wayland) places it over the owner and keeps it there; a child window's box
// belongs to its frame.
TEST_F(ModalTest, EachBoxIsTransientForItsOwnersWindow)
{
    HWND frame = Frame();
    HWND child = Child(frame);
    QWindow* frameWindow = vt::ClientWidget(frame)->window()->windowHandle();
    ASSERT_NE(frameWindow, nullptr);
    HMENU popup = LoadMenuA(nullptr, "T_POPUP");
    char file[256] = "";
    for (HWND owner : {frame, child}) {
        for (const ModalCase& c : EachKind(popup, file)) {
            SCOPED_TRACE(std::string(c.name) + (owner == child ? " of the child" : " of the frame"));
            QWindow* parent = nullptr;
            bool seen = false;
            vt::test::OnNextModal([&](const vt::test::Modal& m) {
                if (QWindow* box = BoxWindow(frameWindow)) {
                    seen = true;
                    parent = box->transientParent();
                }
                c.close(m);
            });
            c.open(owner);
            EXPECT_TRUE(seen);
            EXPECT_EQ(parent, frameWindow);
        }
    }
    DestroyMenu(popup);
}

// The owner of an open box is activated anyway (a click on it, a restore, the window
// manager): the box comes forward and has the focus, also the inner one of two.
TEST_F(ModalTest, ActivatingADisabledOwnerBringsTheBoxForward)
{
    HWND frame = Frame();
    QWidget* top = vt::ClientWidget(frame)->window();
    struct Seen {
        bool boxActive = false, boxFocused = false;
    };
    auto activateOwner = [&](QWidget* owner, const vt::test::Modal& m, Seen& seen) {
        owner->activateWindow();
        Pump(50);
        QWidget* box = QApplication::activeWindow();
        seen.boxActive = box && m.Hwnd() ? box == vt::ClientWidget(m.Hwnd())->window()
                                         : box && box != owner && box != top;
        seen.boxFocused = box && box->focusWidget() && box->focusWidget()->hasFocus();
    };
    Seen outer, inner, innerFromFrame;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        activateOwner(top, m, outer);
        QWidget* dialog = vt::ClientWidget(m.Hwnd())->window();
        vt::test::OnNextModal([&](const vt::test::Modal& q) {
            activateOwner(dialog, q, inner);
            activateOwner(top, q, innerFromFrame);
            q.Press(IDOK);
        });
        MessageBoxA(m.Hwnd(), "?", "T", MB_OKCANCEL);
        m.Press(IDOK);
    });
    DialogBoxParamA(nullptr, "T_DIALOG", frame, EndingProc, 0);
    EXPECT_TRUE(outer.boxActive && outer.boxFocused) << "the dialog over its frame";
    EXPECT_TRUE(inner.boxActive && inner.boxFocused) << "the question over its dialog";
    EXPECT_TRUE(innerFromFrame.boxActive && innerFromFrame.boxFocused)
        << "the innermost box over the frame";
    DestroyWindow(frame);
}

TEST_F(ModalTest, PopupAndChooserEndWhenTheirOwnerIsDestroyed)
{
    HMENU popup = LoadMenuA(nullptr, "T_POPUP");
    char file[256] = "";
    for (int kind = 0; kind < 2; kind++) {
        SCOPED_TRACE(kind == 0 ? "popup menu" : "file chooser");
        HWND frame = Frame();
        SeenLog().clear();
        bool cancelledLater = false;
        vt::test::OnNextModal([frame, &cancelledLater](const vt::test::Modal& m) {
            DestroyWindow(frame);
            m.Later(300, [&cancelledLater](const vt::test::Modal& still) {
                cancelledLater = true;
                still.Cancel();
            });
        });
        BOOL r;
        if (kind == 0) {
            r = TrackPopupMenu(GetSubMenu(popup, 0), TPM_RIGHTBUTTON, 5, 5, 0, frame, nullptr);
            EXPECT_TRUE(r);
        } else {
            OPENFILENAMEA ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = frame;
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            r = GetOpenFileNameA(&ofn);
            EXPECT_FALSE(r);
        }
        EXPECT_FALSE(cancelledLater);  // ended by the owner's going, not by the later Cancel
        Pump(5);
        EXPECT_TRUE(Messages(WM_COMMAND).empty());
    }
    DestroyMenu(popup);
}

}  // namespace
