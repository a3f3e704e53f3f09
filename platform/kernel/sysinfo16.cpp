// Mode flags and free figures of the 16-bit kernel, from this machine's real state.
#include <dirent.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/winapi.h"

DWORD GetWinFlags() { return WF_PMODE | WF_ENHANCED | WF_CPU486; }

// MemAvailable of /proc/meminfo in bytes.
SIZE_T GetFreeSpace(UINT flags)
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
    std::fclose(f);
    return static_cast<SIZE_T>(kb * 1024ULL);
}

// The share of this process's file descriptors still free (open ones counted in
// /proc/self/fd against the soft RLIMIT_NOFILE), as a percentage 0..100.
UINT GetFreeSystemResources(UINT which)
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
