// Menus from the resource table: the model with its check marks and greying, the Qt
// drop-downs and menu bars, WM_MENUSELECT and the popup menu's modal loop.
#include "platform/user/menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/user/modal.h"
#include "platform/user/resource.h"

namespace vt {
namespace {

std::unordered_set<VtMenu*>& LiveMenus()
{
    static std::unordered_set<VtMenu*> live;
    return live;
}
std::unordered_map<HWND, VtMenu*>& FrameMenus()
{
    static std::unordered_map<HWND, VtMenu*> m;
    return m;
}

WORD nextHandle16 = 1;

// The popup menu being tracked: its owner and what was chosen.
struct Tracking {
    HWND owner;
    UINT chosen = 0;
    bool done = false;
};
Tracking* tracking = nullptr;

// Frames whose menu bar is open (a drop-down showing).
std::unordered_set<HWND> barsOpen;

VtMenu* NewMenu(VtMenu* parent)
{
    VtMenu* m = new VtMenu;
    m->parent = parent;
    m->ampersands = parent && parent->ampersands;
    m->handle16 = nextHandle16++;
    if (nextHandle16 == 0)
        nextHandle16 = 1;
    LiveMenus().insert(m);
    return m;
}

// Reads one level of a menu resource starting at entries[i]; i ends after the level.
void ParseLevel(VtMenu* menu, const VtResource& r, const VtMenuEntry* entries, int count, int& i,
                int depth)
{
    while (i < count) {
        const VtMenuEntry& e = entries[i++];
        VtMenu::Item item;
        item.flags = e.flags & (MF_POPUP | MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED);
        item.id = (e.flags & MF_POPUP) ? 0 : e.id;
        item.text = ResText(r, e.text, std::to_string(e.id));
        if ((e.flags & MF_POPUP) && depth < 8) {
            item.sub = NewMenu(menu);
            ParseLevel(item.sub, r, entries, count, i, depth + 1);
        }
        menu->items.push_back(std::move(item));
        if (e.flags & MF_END)
            return;
    }
}

VtMenu* Root(VtMenu* m)
{
    while (m->parent)
        m = m->parent;
    return m;
}

UINT StateFlags(const VtMenu::Item& item)
{
    return item.flags & (MF_POPUP | MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED);
}

void ApplyState(VtMenu::Item& item)
{
    if (!item.action)
        return;
    bool checked = item.flags & MF_CHECKED;
    // Only a checked item is checkable, so unchecked items show no empty box.
    item.action->setCheckable(checked);
    item.action->setChecked(checked);
    item.action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
}

// Frees a menu and its submenus, and the Qt menus made for them.
void FreeMenuTree(VtMenu* m)
{
    for (auto& item : m->items)
        if (item.sub)
            FreeMenuTree(item.sub);
    LiveMenus().erase(m);
    if (m->frame)
        FrameMenus().erase(m->frame);
    if (m->qmenu) {
        m->qmenu->hide();
        m->qmenu->deleteLater();
    }
    delete m;
}

}  // namespace

bool IsMenu(HMENU menu) { return menu && LiveMenus().count(menu); }

void SendMenuSelect(HWND owner, UINT item, UINT flags, HMENU menu)
{
    if (!owner)
        return;
#ifdef VT_BUILD16
    SendMessageA(owner, WM_MENUSELECT, item, MAKELPARAM(flags, menu ? menu->handle16 : 0));
#else
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(item, flags), (LPARAM)menu);
#endif
}

void SendMenuClosed(HWND owner)
{
    if (!owner)
        return;
#ifdef VT_BUILD16
    SendMessageA(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
#else
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
#endif
}

namespace {

// Who hears about a menu's selections: the tracked popup's owner, else the frame of the
// menu bar the menu belongs to.
HWND OwnerOf(VtMenu* m)
{
    if (tracking)
        return tracking->owner;
    return Root(m)->frame;
}

void CloseBar(HWND frame)
{
    if (barsOpen.erase(frame))
        SendMenuClosed(frame);
}

void Chosen(VtMenu* m, UINT id)
{
    if (tracking) {
        tracking->chosen = id;
        return;
    }
    HWND frame = Root(m)->frame;
    if (!frame)
        return;
    // The menu has closed by now; the command follows the closing notice.
    CloseBar(frame);
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void Hovered(VtMenu* m, QAction* a)
{
    for (size_t i = 0; i < m->items.size(); i++) {
        VtMenu::Item& item = m->items[i];
        if (item.action == a) {
            SendMenuSelect(OwnerOf(m), item.sub ? (UINT)i : item.id, StateFlags(item), m);
            return;
        }
    }
}

void FillMenu(VtMenu* m, QMenu* qm);

// Qt's styles light a bar's title only while its drop-down is open. The platform's bar also
// shows the title it is on while it is in keyboard mode (after Alt alone, or Esc out of a
// drop-down), which lasts until Esc, a click or a command ends it: the bar has the keyboard
// focus exactly then.
class KeyboardModeStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem lit(*item);
            lit.state |= State_Sunken;
            QProxyStyle::drawControl(element, &lit, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Keys typed ahead while the last drop-down closes (Esc, Esc, Esc faster than the program
// takes them) were sent by the X server to the drop-down, which held the keyboard then, and
// Qt hands them to it even once it is hidden. They go on, in their order, to where the
// keyboard is now: the next drop-down, or the bar in keyboard mode, or the window.
class TypedAhead : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        auto* closed = static_cast<QWidget*>(watched);
        if (closed->isVisible())
            return false;
        QWidget* to = QApplication::activePopupWidget();
        if (!to)
            to = QApplication::focusWidget();
        if (!to || to == closed || !to->isVisible())
            return false;
        QCoreApplication::sendEvent(to, e);
        return true;
    }
};

QObject* TypedAheadFilter()
{
    static TypedAhead* filter = new TypedAhead;
    return filter;
}

Mnemonics MarksOf(const VtMenu* m) { return m->ampersands ? Mnemonics::Ampersand : Mnemonics::Group; }

QAction* AddItem(VtMenu* m, VtMenu::Item& item, QWidget* into)
{
    if (item.flags & MF_SEPARATOR) {
        QAction* sep = new QAction(into);
        sep->setSeparator(true);
        into->addAction(sep);
        return sep;
    }
    if (item.sub) {
        QMenu* sub = MenuWidget(item.sub);
        sub->setTitle(MenuLabel(item.text, MarksOf(m)));
        into->addAction(sub->menuAction());
        return sub->menuAction();
    }
    QAction* a = new QAction(MenuLabel(item.text, MarksOf(m)), into);
    UINT id = item.id;
    QObject::connect(a, &QAction::triggered, a, [m, id] {
        if (IsMenu(m))
            Chosen(m, id);
    });
    into->addAction(a);
    return a;
}

void FillMenu(VtMenu* m, QMenu* qm)
{
    for (auto& item : m->items) {
        item.action = AddItem(m, item, qm);
        ApplyState(item);
    }
    QObject::connect(qm, &QMenu::hovered, qm, [m](QAction* a) {
        if (IsMenu(m))
            Hovered(m, a);
    });
}

}  // namespace

QMenu* MenuWidget(HMENU menu)
{
    if (!IsMenu(menu))
        return nullptr;
    if (!menu->qmenu) {
        menu->qmenu = new QMenu;
        menu->qmenu->installEventFilter(TypedAheadFilter());
        FillMenu(menu, menu->qmenu);
    }
    return menu->qmenu;
}

QMenuBar* CreateMenuBar(HWND frame, HMENU menu, QWidget* parent)
{
    if (!IsMenu(menu) || menu->bar)
        return nullptr;
    QMenuBar* bar = new QMenuBar(parent);
    bar->setNativeMenuBar(false);
    auto* style = new KeyboardModeStyle;
    style->setParent(bar);
    bar->setStyle(style);
    menu->bar = bar;
    menu->frame = frame;
    FrameMenus()[frame] = menu;
    for (size_t i = 0; i < menu->items.size(); i++) {
        VtMenu::Item& item = menu->items[i];
        item.action = AddItem(menu, item, bar);
        ApplyState(item);
        if (item.sub) {
            QMenu* drop = item.sub->qmenu;
            UINT pos = (UINT)i;
            QObject::connect(drop, &QMenu::aboutToShow, drop, [menu, frame, pos] {
                if (!IsMenu(menu))
                    return;
                barsOpen.insert(frame);
                SendMenuSelect(frame, pos, MF_POPUP | StateFlags(menu->items[pos]), menu);
            });
            QObject::connect(drop, &QMenu::aboutToHide, drop, [frame, bar = QPointer(bar)] {
                // Moving from one drop-down to the next hides one and shows the other:
                // the menu has closed only when no drop-down is up a moment later.
                QTimer::singleShot(0, [frame, bar] {
                    if (!barsOpen.count(frame))
                        return;
                    if (bar && bar->activeAction() && bar->activeAction()->menu() &&
                        bar->activeAction()->menu()->isVisible())
                        return;
                    CloseBar(frame);
                });
            });
        }
    }
    QObject::connect(bar, &QObject::destroyed, [menu, frame] {
        // The window's menu goes with its window.
        barsOpen.erase(frame);
        if (IsMenu(menu)) {
            menu->bar = nullptr;
            for (auto& item : menu->items)
                if (!item.sub)
                    item.action = nullptr;
            FreeMenuTree(menu);
        }
    });
    return bar;
}

VtMenu::Item* FindItem(HMENU menu, UINT id, UINT flags, VtMenu** container)
{
    if (!IsMenu(menu))
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (id >= menu->items.size())
            return nullptr;
        if (container)
            *container = menu;
        return &menu->items[id];
    }
    for (auto& item : menu->items) {
        if (item.sub) {
            if (VtMenu::Item* found = FindItem(item.sub, id, flags, container))
                return found;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            if (container)
                *container = menu;
            return &item;
        }
    }
    return nullptr;
}

}  // namespace vt

HMENU LoadMenuA(HINSTANCE, LPCSTR name)
{
    const VtResource* r = vt::FindResource(VT_RT_MENU, name);
    if (!r || !r->data || r->count <= 0)
        return nullptr;
    VtMenu* menu = vt::NewMenu(nullptr);
    menu->ampersands = vt::MnemonicsOf(*r) == vt::Mnemonics::Ampersand;
    int i = 0;
    vt::ParseLevel(menu, *r, static_cast<const VtMenuEntry*>(r->data), r->count, i, 0);
    return menu;
}

HMENU GetSubMenu(HMENU menu, int pos)
{
    if (!vt::IsMenu(menu) || pos < 0 || (size_t)pos >= menu->items.size())
        return nullptr;
    return menu->items[pos].sub;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags)
{
    VtMenu::Item* item = vt::FindItem(menu, id, flags);
    if (!item)
        return 0xFFFFFFFF;
    DWORD previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    vt::ApplyState(*item);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags)
{
    VtMenu::Item* item = vt::FindItem(menu, id, flags);
    if (!item)
        return -1;
    BOOL previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    vt::ApplyState(*item);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    VtMenu::Item* item = vt::FindItem(menu, id, flags);
    if (!item)
        return 0xFFFFFFFF;
    UINT state = vt::StateFlags(*item);
    if (item->sub)
        state |= (UINT)(item->sub->items.size() & 0xFF) << 8;
    return state;
}

BOOL DestroyMenu(HMENU menu)
{
    if (!vt::IsMenu(menu))
        return FALSE;
    if (menu->bar) {
        // The menu bar's widget holds actions of this menu: let it go first.
        QMenuBar* bar = menu->bar;
        menu->bar = nullptr;
        QObject::disconnect(bar, &QObject::destroyed, nullptr, nullptr);
        bar->deleteLater();
    }
    if (menu->parent) {
        for (auto& item : menu->parent->items)
            if (item.sub == menu) {
                item.sub = nullptr;
                item.action = nullptr;
            }
    }
    vt::FreeMenuTree(menu);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    auto it = vt::FrameMenus().find(hwnd);
    return it == vt::FrameMenus().end() ? nullptr : it->second;
}

namespace vt {
namespace {

struct MenuSession : ModalSession {
    VtMenu* menu;
    Tracking* track;
    MenuSession(VtMenu* m, Tracking* t) : ModalSession(test::ModalKind::PopupMenu), menu(m), track(t) {}
    bool ChooseCommand(UINT id) override
    {
        VtMenu::Item* item = FindItem(menu, id, MF_BYCOMMAND);
        if (!item || (item->flags & (MF_GRAYED | MF_DISABLED)) || !item->action)
            return false;
        // As a click on the item: the menu closes, then the choice is taken.
        if (QMenu* qm = menu->qmenu)
            qm->hide();
        item->action->trigger();
        return true;
    }
    bool Cancel() override
    {
        if (menu->qmenu)
            menu->qmenu->hide();
        track->done = true;
        return true;
    }
    void Abandon() override { Cancel(); }
    void Walk(VtMenu* m, int depth, std::vector<test::MenuItem>& out) const
    {
        for (auto& item : m->items) {
            out.push_back(test::MenuItem{item.id, item.text.toStdString(),
                                         bool(item.flags & MF_CHECKED),
                                         bool(item.flags & (MF_GRAYED | MF_DISABLED)),
                                         bool(item.flags & MF_SEPARATOR), item.sub != nullptr,
                                         depth});
            if (item.sub)
                Walk(item.sub, depth + 1, out);
        }
    }
    std::vector<test::MenuItem> MenuItems() const override
    {
        std::vector<test::MenuItem> out;
        if (IsMenu(menu))
            Walk(menu, 0, out);
        return out;
    }
};

}  // namespace
}  // namespace vt

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner,
                    LPCRECT)
{
    if (vt::tracking || !(menu = vt::IsMenu(menu) ? menu : nullptr))
        return FALSE;
    QMenu* qm = vt::MenuWidget(menu);
    if (!qm)
        return FALSE;
    vt::Tracking track{owner};
    vt::tracking = &track;
    QMetaObject::Connection hide =
        QObject::connect(qm, &QMenu::aboutToHide, qm, [&track] { track.done = true; });
    {
        vt::OwnerLock lock(owner);
        vt::SendMenuSelect(owner, 0, MF_POPUP, menu);
        vt::MakeTransientFor(qm, owner);
        qm->popup(QPoint(x, y));
        auto session = std::make_shared<vt::MenuSession>(menu, &track);
        session->owner = owner;
        session->widget = qm;
        session->type = flags;
        vt::BeginModal(session);
        vt::RunModalLoop(track.done);
        vt::EndModal(*session, (int)track.chosen);
    }
    QObject::disconnect(hide);
    vt::tracking = nullptr;
    // The action's triggered signal comes right after the menu hid.
    vt::SendMenuClosed(owner);
    if (track.chosen)
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(track.chosen, 0), 0);
    return TRUE;
}

namespace vt {
namespace {

// A frame created with a menu gets its menu bar before WM_CREATE.
void AttachBar(HWND frame, HMENU menu)
{
    if (QMenuBar* bar = CreateMenuBar(frame, menu, WindowWidget(frame)))
        SetFrameMenuBar(frame, bar);
}

const bool attachHookSet = [] {
    SetAttachMenuHook(AttachBar);
    // A window's menu is destroyed with its window.
    AddDestroyListener([](HWND gone) {
        auto it = FrameMenus().find(gone);
        if (it != FrameMenus().end())
            DestroyMenu(it->second);
    });
    return true;
}();

}  // namespace
}  // namespace vt
