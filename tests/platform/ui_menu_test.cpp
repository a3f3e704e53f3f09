// Menus from the resource table: the tree, check marks and greying kept per menu, labels
// as shown, the frame's menu bar, WM_MENUSELECT and WM_COMMAND.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "platform/user/menu.h"
#include "platform/user/resource.h"
#include "tests/platform/ui_fixture.h"

namespace {

class MenuTest : public UiTest {
public:
    void TearDown() override
    {
        for (HMENU m : menus)
            DestroyMenu(m);
        UiTest::TearDown();
    }
    HMENU Load(const char* name)
    {
        HMENU m = LoadMenuA(nullptr, name);
        if (m)
            menus.push_back(m);
        return m;
    }
    std::vector<HMENU> menus;
};

QAction* ActionOf(HMENU menu, UINT id)
{
    VtMenu::Item* item = vt::FindItem(menu, id, MF_BYCOMMAND);
    return item ? item->action : nullptr;
}

TEST_F(MenuTest, TreeFollowsTheResourceLevels)
{
    HMENU bar = Load("t_menu");  // names are found without regard to case
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->items.size(), 2u);
    HMENU game = GetSubMenu(bar, 0);
    HMENU help = GetSubMenu(bar, 1);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(GetSubMenu(bar, 2), nullptr);
    // Game: start, separator, the options drop-down, exit after the drop-down ended.
    ASSERT_EQ(game->items.size(), 4u);
    EXPECT_EQ(game->items[0].id, T_START);
    EXPECT_TRUE(game->items[1].flags & MF_SEPARATOR);
    HMENU options = GetSubMenu(game, 2);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->items.size(), 2u);
    EXPECT_EQ(options->items[1].id, T_HINT);
    EXPECT_EQ(game->items[3].id, T_EXIT);
    ASSERT_EQ(help->items.size(), 2u);
    EXPECT_EQ(help->items[1].id, T_SOUND);
    EXPECT_EQ(LoadMenuA(nullptr, "NO_SUCH_MENU"), nullptr);
}

TEST_F(MenuTest, CheckAndGreyByCommandAreKeptPerMenu)
{
    HMENU bar = Load("T_MENU");
    HMENU popup = Load("T_POPUP");
    // The id lives two levels down in the bar: found through the submenus.
    EXPECT_EQ(CheckMenuItem(bar, T_HINT, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, T_HINT, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_CHECKED);
    EXPECT_EQ(GetMenuState(bar, T_HINT, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    EXPECT_EQ(GetMenuState(popup, T_HINT, MF_BYCOMMAND) & MF_CHECKED, 0u);

    EXPECT_EQ(EnableMenuItem(popup, T_EXIT, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(popup, T_EXIT, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    EXPECT_EQ(GetMenuState(bar, T_EXIT, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(EnableMenuItem(popup, T_EXIT, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);

    // A command the menu does not have: the platform's "no such item".
    EXPECT_EQ(CheckMenuItem(popup, T_SOUND, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuState(popup, T_SOUND, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_EQ(EnableMenuItem(popup, T_SOUND, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(nullptr, T_HINT, MF_CHECKED), 0xFFFFFFFFu);

    // By position: the item at that place of this very menu, no searching.
    HMENU game = GetSubMenu(popup, 0);
    EXPECT_EQ(CheckMenuItem(game, 0, MF_BYPOSITION | MF_CHECKED), (DWORD)MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(game, T_START, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(popup, 1, MF_BYPOSITION | MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & MF_POPUP, (UINT)MF_POPUP);
}

TEST_F(MenuTest, QtFormShowsStateAndLabels)
{
    HMENU bar = Load("T_MENU");
    CheckMenuItem(bar, T_HINT, MF_BYCOMMAND | MF_CHECKED);
    QMenu* game = vt::MenuWidget(GetSubMenu(bar, 0));
    ASSERT_NE(game, nullptr);
    QAction* start = ActionOf(bar, T_START);
    QAction* hint = ActionOf(bar, T_HINT);
    ASSERT_TRUE(start && hint);
    EXPECT_EQ(start->text(), QString::fromUtf8("スタート(&N)\tRet"));
    EXPECT_TRUE(hint->isChecked());
    EXPECT_FALSE(start->isCheckable());  // unchecked items show no box
    CheckMenuItem(bar, T_HINT, MF_BYCOMMAND | MF_UNCHECKED);
    EXPECT_FALSE(hint->isChecked());
    EnableMenuItem(bar, T_START, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(start->isEnabled());
    // A literal ampersand is shown, not taken as a mnemonic.
    vt::MenuWidget(GetSubMenu(bar, 1));
    EXPECT_EQ(ActionOf(bar, T_SOUND)->text(), QString::fromUtf8("効果音&&音楽(&S)"));
}

TEST_F(MenuTest, MenuBarOfTheFrameSendsSelectionsAndCommands)
{
    HMENU bar = LoadMenuA(nullptr, "T_MENU");  // destroyed with its frame
    HWND frame = Frame(bar);
    ASSERT_EQ(GetMenu(frame), bar);
    VtWindow* w = vt::Win(frame);
    ASSERT_TRUE(w && w->menuBar);
    auto* qbar = qobject_cast<QMenuBar*>(w->menuBar.data());
    ASSERT_NE(qbar, nullptr);
    ASSERT_EQ(qbar->actions().size(), 2);
    EXPECT_EQ(qbar->actions()[0]->text(), QString::fromUtf8("ゲーム(&G)"));

    QMenu* game = qbar->actions()[0]->menu();
    game->popup(QPoint(0, 0));
    game->setActiveAction(ActionOf(bar, T_START));
    auto selects = Messages(WM_MENUSELECT, frame);
    ASSERT_GE(selects.size(), 2u);
#ifdef VT_BUILD16
    EXPECT_EQ(LOWORD(selects[0].lParam) & MF_POPUP, (UINT)MF_POPUP);
    EXPECT_EQ(selects[1].wParam, (WPARAM)T_START);
#else
    EXPECT_EQ(HIWORD(selects[0].wParam) & MF_POPUP, (UINT)MF_POPUP);
    EXPECT_EQ(selects[0].lParam, (LPARAM)bar);
    EXPECT_EQ(LOWORD(selects[1].wParam), T_START);
#endif
    // Choosing: the menu closes (0xFFFF / 0), then the command arrives from the queue.
    game->hide();
    ActionOf(bar, T_START)->trigger();
    Pump(20);
    selects = Messages(WM_MENUSELECT, frame);
#ifdef VT_BUILD16
    EXPECT_EQ(LOWORD(selects.back().lParam), 0xFFFF);
    EXPECT_EQ(HIWORD(selects.back().lParam), 0);
#else
    EXPECT_EQ(HIWORD(selects.back().wParam), 0xFFFF);
    EXPECT_EQ(selects.back().lParam, 0);
#endif
    auto commands = Messages(WM_COMMAND, frame);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(T_START, 0));
    DestroyWindow(frame);
    EXPECT_FALSE(vt::IsMenu(bar));
}

// Esc out of a drop-down leaves the bar in keyboard mode on its title, and the title shows
// it; a second Esc ends the mode and the bar looks as before.
TEST_F(MenuTest, KeyboardModeShowsItsTitleUntilEscEndsIt)
{
    HMENU bar = LoadMenuA(nullptr, "T_MENU");  // destroyed with its frame
    HWND frame = Frame(bar);
    auto* qbar = qobject_cast<QMenuBar*>(vt::Win(frame)->menuBar.data());
    ASSERT_NE(qbar, nullptr);
    QWidget* top = qbar->window();
    top->activateWindow();
    Pump(20);
    QAction* game = qbar->actions()[0];
    const QRect title = qbar->actionGeometry(game);
    const QImage plain = qbar->grab().toImage().copy(title);

    auto escape = [](QWidget* to) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
        Pump(20);
    };
    qbar->setActiveAction(game);  // the drop-down opens from its title, as with Alt+G
    Pump(20);
    ASSERT_TRUE(game->menu()->isVisible());
    escape(game->menu());
    EXPECT_FALSE(game->menu()->isVisible());
    EXPECT_TRUE(qbar->hasFocus()) << "the bar is in keyboard mode";
    EXPECT_NE(qbar->grab().toImage().copy(title), plain) << "its title is lit";

    escape(qbar);
    EXPECT_FALSE(qbar->hasFocus());
    EXPECT_EQ(qbar->grab().toImage().copy(title), plain) << "the mode has ended";
    DestroyWindow(frame);
}

// Keys typed faster than the program takes them were given by the X server to the drop-down
// that held the keyboard, and Qt hands them to it even after it has closed: they go on in
// their order, so Esc, Esc, F2 closes it, ends the keyboard mode and reaches the window.
TEST_F(MenuTest, KeysTypedAheadIntoAClosedDropDownGoWhereTheKeyboardIsNow)
{
    HMENU bar = LoadMenuA(nullptr, "T_MENU");  // destroyed with its frame
    HWND frame = Frame(bar);
    auto* qbar = qobject_cast<QMenuBar*>(vt::Win(frame)->menuBar.data());
    ASSERT_NE(qbar, nullptr);
    qbar->window()->activateWindow();
    Pump(20);
    QAction* game = qbar->actions()[0];
    QMenu* drop = game->menu();
    qbar->setActiveAction(game);
    Pump(20);
    ASSERT_TRUE(drop->isVisible());

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Escape, Qt::Key_F2}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(drop, &press);
        QApplication::sendEvent(drop, &release);
    }
    Pump(20);
    EXPECT_FALSE(drop->isVisible());
    EXPECT_FALSE(qbar->hasFocus()) << "the second Esc ended the keyboard mode";
    auto keys = Messages(WM_KEYDOWN, frame);
    ASSERT_EQ(keys.size(), 1u) << "F2 reached the window";
    EXPECT_EQ(keys[0].wParam, (WPARAM)VK_F2);
    DestroyWindow(frame);
}

TEST_F(MenuTest, PopupMenuIsModalAndPostsTheChosenCommand)
{
    HMENU popup = Load("T_POPUP");
    HWND frame = Frame();
    vt::test::OnNextModal([](const vt::test::Modal& m) {
        EXPECT_EQ(m.Kind(), vt::test::ModalKind::PopupMenu);
        EXPECT_EQ(m.Type(), (UINT)TPM_RIGHTBUTTON);
        auto items = m.MenuItems();
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[2].id, T_HINT);
        EXPECT_TRUE(items[2].checked);
        EXPECT_FALSE(m.ChooseCommand(T_EXIT));  // greyed: cannot be chosen
        EXPECT_TRUE(m.ChooseCommand(T_HINT));
    });
    HMENU game = GetSubMenu(popup, 0);
    CheckMenuItem(game, T_HINT, MF_BYCOMMAND | MF_CHECKED);
    EnableMenuItem(game, T_EXIT, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(TrackPopupMenu(game, TPM_RIGHTBUTTON, 10, 10, 0, frame, nullptr));
    // Nothing is sent while the menu is up; the command waits in the queue.
    EXPECT_TRUE(Messages(WM_COMMAND).empty());
    auto selects = Messages(WM_MENUSELECT, frame);
    ASSERT_GE(selects.size(), 2u);
#ifndef VT_BUILD16
    EXPECT_NE(HIWORD(selects.front().wParam), 0xFFFF);
    EXPECT_EQ(HIWORD(selects.back().wParam), 0xFFFF);
    EXPECT_EQ(selects.back().lParam, 0);
#else
    EXPECT_EQ(LOWORD(selects.back().lParam), 0xFFFF);
#endif
    Pump(10);
    auto commands = Messages(WM_COMMAND, frame);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(T_HINT, 0));

    // Dismissed: closed notice, no command.
    SeenLog().clear();
    vt::test::OnNextModal([](const vt::test::Modal& m) { m.Cancel(); });
    TrackPopupMenu(game, TPM_RIGHTBUTTON, 10, 10, 0, frame, nullptr);
    Pump(10);
    EXPECT_TRUE(Messages(WM_COMMAND).empty());
    EXPECT_FALSE(Messages(WM_MENUSELECT, frame).empty());
}

TEST_F(MenuTest, PopupItemsAreHighlightedAndChosenWithTheRightButton)
{
    HMENU popup = Load("T_POPUP");
    HMENU game = GetSubMenu(popup, 0);
    HWND frame = Frame();
    vt::test::OnNextModal([game](const vt::test::Modal& m) {
        QMenu* q = vt::MenuWidget(game);
        QAction* hint = ActionOf(game, T_HINT);
        QPointF at = q->actionGeometry(hint).center();
        QPointF global = q->mapToGlobal(at);
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(q, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(q, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(q, &release);
        m.Later(200, [](const vt::test::Modal& still) { still.Cancel(); });  // if nothing was chosen
    });
    TrackPopupMenu(game, TPM_RIGHTBUTTON, 10, 10, 0, frame, nullptr);
    bool hintSelected = false;
    for (const Seen& s : Messages(WM_MENUSELECT, frame))
#ifdef VT_BUILD16
        hintSelected |= s.wParam == T_HINT;
#else
        hintSelected |= LOWORD(s.wParam) == T_HINT && HIWORD(s.wParam) != 0xFFFF;
#endif
    EXPECT_TRUE(hintSelected);
    Pump(10);
    auto commands = Messages(WM_COMMAND, frame);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(T_HINT, 0));
}

}  // namespace
