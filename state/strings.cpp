/*
 * Loads the title for the mode and builds file chooser filters from the string table.
 */
#include "state/strings.h"

#include <cstring>

#include "state/appstate.h"

void LoadAppTitle(bool challenge)
{
    LoadStringA(app.hInstance, challenge ? IDS_APP_TITLE_CHALLENGE : IDS_APP_TITLE, app.appTitle,
                APP_TITLE_SIZE);
}

void LoadFilter(UINT nameId, const char* pattern, char* filter, int size)
{
    std::memset(filter, 0, size);
    const int room = size - 2;  // the pattern's terminator and the list's
    int n = LoadStringA(app.hInstance, nameId, filter, room) + 1;
    int length = (int)std::strlen(pattern);
    // The zeroed buffer supplies both terminators; a pattern that does not fit is left out whole.
    if (n + length < room)
        std::memcpy(filter + n, pattern, length);
}
