// Command identifiers of the menus and accelerators, and the frame's private messages to
// the field window.
#pragma once

#include "platform/winapi.h"

constexpr UINT IDM_START = 1;
constexpr UINT IDM_NORMAL = 2;
constexpr UINT IDM_CHALLENGE = 3;
constexpr UINT IDM_BEGINNER = 4;  // IDM_BEGINNER + level addresses a level's item
constexpr UINT IDM_INTERMEDIATE = 5;
constexpr UINT IDM_EXPERT = 6;
constexpr UINT IDM_HINT = 7;
constexpr UINT IDM_PATTERN = 8;
constexpr UINT IDM_MUSICFILE = 9;
constexpr UINT IDM_EXPAND = 10;
constexpr UINT IDM_TOPMOST = 11;
constexpr UINT IDM_MUSIC = 12;
constexpr UINT IDM_SOUND = 13;
constexpr UINT IDM_HISCORE = 14;
constexpr UINT IDM_EXIT = 16;
constexpr UINT IDM_HOWTO = 17;
constexpr UINT IDM_TIPS = 18;
constexpr UINT IDM_ABOUT = 21;

// Sent by the frame to the field window, wParam and lParam 0.
constexpr UINT FM_RELAYOUT = WM_USER + 1;  // level or mode changed: reset and resize
constexpr UINT FM_REPAINT = WM_USER + 2;   // hint display switched: redraw
