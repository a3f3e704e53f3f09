// Dialogs from templates: the layout of dialog units and the live dialog behind an HWND.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/winapi.h"

namespace vt {

// Dialog units follow the dialog's font: a horizontal unit is a quarter of its base width
// (the average width of the Latin letters), a vertical one an eighth of its height. A
// template without a font of its own has the 16-pixel system font, whose base units are
// 8 x 16: one unit is 2 px either way, in logical pixels (Qt scales those on a dense screen).
constexpr QSize kSystemBaseUnits(8, 16);
constexpr int kDialogFontPixels = 16;

// The dialog's font: the template's own with DS_SETFONT (its points at 96 dots an inch),
// else the system font.
QFont DialogFont(const VtDialogTemplate& tpl);
// The base units of a font, measured as the platform measures them.
QSize BaseUnitsOf(const QFont& font);
// The base units a template's coordinates are in.
QSize DialogBaseUnits(const VtDialogTemplate& tpl);

inline int ScaleUnits(int units, int base, int per)
{
    // Rounded to the nearest pixel, halves away from zero, as MulDiv does.
    long long n = (long long)units * base;
    return (int)(n >= 0 ? (n + per / 2) / per : -((-n + per / 2) / per));
}

inline QRect DialogUnitsToPixels(int x, int y, int cx, int cy, QSize base = kSystemBaseUnits)
{
    return QRect(ScaleUnits(x, base.width(), 4), ScaleUnits(y, base.height(), 8),
                 ScaleUnits(cx, base.width(), 4), ScaleUnits(cy, base.height(), 8));
}

// The control kind from the class name and the style's low bits.
enum class ControlKind { StaticLeft, StaticRight, BlackRect, Icon, PushButton, DefPushButton, Other };
ControlKind ClassifyControl(const char* className, DWORD style);

}  // namespace vt
