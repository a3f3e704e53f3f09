// What the layer's libraries may do with the user-interface thread's queue beyond posting:
// take back a message they posted that the program has not read yet. Free of Qt, so that
// sources built for CP932 include it.
#pragma once

#include "platform/winapi.h"

namespace vt {

// Removes the oldest message posted to hwnd that is exactly (msg, wParam, lParam) and is still
// in the queue; true if there was one. User-interface thread only.
bool TakeBackPosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace vt
