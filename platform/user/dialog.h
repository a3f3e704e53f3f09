// Dialogs from templates: the layout of dialog units and the live dialog behind an HWND.
#pragma once

#include <QRect>

#include "platform/winapi.h"

namespace vt {

// Base units of the 16-pixel system font, 8 x 16: one horizontal unit is 2 px and one
// vertical unit 2 px, in logical pixels (Qt scales those on a dense screen).
constexpr int kDialogUnitX = 2;
constexpr int kDialogUnitY = 2;
constexpr int kDialogFontPixels = 16;

inline QRect DialogUnitsToPixels(int x, int y, int cx, int cy)
{
    return QRect(x * kDialogUnitX, y * kDialogUnitY, cx * kDialogUnitX, cy * kDialogUnitY);
}

// The control kind from the class name and the style's low bits.
enum class ControlKind { StaticLeft, StaticRight, BlackRect, Icon, PushButton, DefPushButton, Other };
ControlKind ClassifyControl(const char* className, DWORD style);

}  // namespace vt
