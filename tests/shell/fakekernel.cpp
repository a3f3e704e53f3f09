// The kernel calls of the information dialogs and the titles.
#include "tests/shell/fakewin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "shell/frame.h"
#include "sound/sound.h"
#include "state/appstate.h"

// ---- the information dialogs' calls ----
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size)
{
    fake.log.push_back(std::string("GetProfileString(") + section + "," + key + "," + def + "," +
                       std::to_string(size) + ")");
    // A null sThousand plays the missing entry, for which the caller's default is returned.
    const char* value = fake.sThousand ? fake.sThousand : def;
    // Leaves before size - 1 can wrap around to a huge count.
    if (!size)
        return 0;
    // One byte is kept for the terminator: with size 2 and the value "," one character is copied
    // and 1 is returned.
    size_t n = std::min<size_t>(strlen(value), size - 1);
    memcpy(out, value, n);
    out[n] = 0;
    return (DWORD)n;
}
void GlobalMemoryStatus(LPMEMORYSTATUS ms)
{
    // The length is logged as the caller set it, so a test can see that it was filled in before
    // the call.
    fake.log.push_back("GlobalMemoryStatus(" + std::to_string(ms->dwLength) + ")");
    ms->dwTotalPhys = fake.totalPhys;
    ms->dwAvailPhys = fake.availPhys;
}
DWORD GetWinFlags() { return fake.winFlags; }
SIZE_T GetFreeSpace(UINT) { return fake.freeSpace; }
UINT GetFreeSystemResources(UINT) { return fake.freeResources; }
int wsprintfA(LPSTR out, LPCSTR format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vsprintf(out, format, ap);
    va_end(ap);
    return n;
}
