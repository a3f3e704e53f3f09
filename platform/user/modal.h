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

// Text of a QWidget-based control as the hook reports it.
test::Control DescribeWidget(QWidget* w, QWidget* client, int id, const char* className,
                             DWORD style, const QString& shown, const std::string& cp932);

}  // namespace vt
