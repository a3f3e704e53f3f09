// Menus: the model loaded from the resource table (items, check marks and greying, kept
// per menu) and its Qt form (QMenu drop-downs, a frame's QMenuBar).
#pragma once

#include <QString>
#include <vector>

#include "platform/winapi.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

struct VtMenu {
    struct Item {
        UINT flags = 0;  // MF_POPUP, MF_SEPARATOR and the state bits MF_CHECKED, MF_GRAYED, MF_DISABLED
        UINT id = 0;
        QString text;  // the resource label as stored
        VtMenu* sub = nullptr;
        QAction* action = nullptr;  // in the Qt form, once built
    };
    std::vector<Item> items;
    VtMenu* parent = nullptr;
    WORD handle16 = 0;          // the handle as a 16-bit message parameter carries it
    QMenu* qmenu = nullptr;     // drop-down form
    QMenuBar* bar = nullptr;    // menu-bar form
    HWND frame = nullptr;       // the frame whose menu bar this is
    bool ampersands = false;    // labels mark their access keys with "&" (English)
};

namespace vt {

bool IsMenu(HMENU menu);
// The menu bar of a frame created with this menu; the menu is destroyed with the bar.
QMenuBar* CreateMenuBar(HWND frame, HMENU menu, QWidget* parent);
// The drop-down form of a menu, built on first use.
QMenu* MenuWidget(HMENU menu);
// WM_MENUSELECT in the build's parameter layout.
void SendMenuSelect(HWND owner, UINT item, UINT flags, HMENU menu);
void SendMenuClosed(HWND owner);
// The menu item with this command id, searched through the submenus; nullptr if absent.
VtMenu::Item* FindItem(HMENU menu, UINT id, UINT flags, VtMenu** container = nullptr);

}  // namespace vt
