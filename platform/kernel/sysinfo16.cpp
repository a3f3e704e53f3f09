// Mode flags and free figures of the 16-bit kernel, from this machine's real state.
#include <dirent.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host.h"
#include "platform/winapi.h"

DWORD GetWinFlags() { return WF_PMODE | WF_ENHANCED | WF_CPU486; }

// MemAvailable of /proc/meminfo in bytes.
SIZE_T GetFreeSpace(UINT)
{
    vt::MemInfo mem;
    if (!vt::ReadMemInfo(&mem))
        return 0;
    return static_cast<SIZE_T>(mem.available);
}

// The share of this process's file descriptors still free (open ones counted in
// /proc/self/fd against the soft RLIMIT_NOFILE), as a percentage 0..100.
UINT GetFreeSystemResources(UINT)
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == 0 || lim.rlim_cur == RLIM_INFINITY)
        return 100;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 100;
    unsigned long long open = 0;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            open++;
    closedir(dir);
    if (open > 0)
        open--;  // the descriptor of the listing itself
    unsigned long long limit = lim.rlim_cur;
    if (open >= limit)
        return 0;
    return static_cast<UINT>((limit - open) * 100 / limit);
}
