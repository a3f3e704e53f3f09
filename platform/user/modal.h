// The modal boxes of USER (message boxes, dialogs, popup menus): what they share beyond
// the modal loop of platform/layer.h.
#pragma once

#include <QString>
#include <string>

#include "platform/testhook.h"
#include "platform/user/internal.h"
#include "platform/user/resource.h"
#include "platform/winapi.h"

class QWidget;

namespace vt {

// The top-level window of hwnd (itself when it is one); null for a dead handle.
HWND TopLevelOf(HWND hwnd);

// A box with no Qt parent (a popup menu, shared by every window that tracks it) made
// transient for its owner's top-level window while that is on screen: a compositor that
// places windows itself (Wayland) places a popup only by the window it belongs to. Boxes
// made with BoxParent are transient for it already.
void MakeTransientFor(QWidget* box, HWND owner);

// Text of a QWidget-based control as the hook reports it.
test::Control DescribeWidget(QWidget* w, QWidget* client, int id, const char* className,
                             DWORD style, const QString& shown, const std::string& cp932);

}  // namespace vt
