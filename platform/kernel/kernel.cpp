// Kernel basics: files by handle, the tick count, the current directory, the system profile
// WIN.INI and the memory figures.
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/winapi.h"

HFILE _lopen(LPCSTR path, int mode)
{
    if (!path)
        return HFILE_ERROR;
    int flags = 0;
    switch (mode & 3) {
    case OF_READ: flags = O_RDONLY; break;
    case OF_WRITE: flags = O_WRONLY; break;
    case OF_READWRITE: flags = O_RDWR; break;
    default: return HFILE_ERROR;
    }
    // Only a regular file opens: a FIFO, a device or a folder named here is a file that
    // cannot be opened, and never holds the program up.
    int fd = vt::OpenRegularFile(vt::HostPath(path).c_str(), flags);
    return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lread(HFILE file, LPVOID buffer, UINT count)
{
    if (file < 0 || (!buffer && count))
        return static_cast<UINT>(HFILE_ERROR);
    // Reads until count bytes or the end of the file, like one read of the platform.
    UINT done = 0;
    while (done < count) {
        ssize_t n = read(file, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return static_cast<UINT>(HFILE_ERROR);
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

HFILE _lclose(HFILE file)
{
    return file >= 0 && close(file) == 0 ? 0 : HFILE_ERROR;
}

DWORD GetTickCount()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
    return static_cast<DWORD>(ms);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE || cwd.size() > (1u << 20))
            return 0;
        cwd.resize(cwd.size() * 2);
    }
    size_t len = std::strlen(cwd.data());
    if (!buffer || len + 1 > size)
        return 0;
    std::memcpy(buffer, cwd.data(), len + 1);
    return static_cast<DWORD>(len);
}

// The system profile is WIN.INI in the data folder, read like any private profile.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size)
{
    return GetPrivateProfileStringA(section, key, def, out, size, "WIN.INI");
}

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status)
        return;
    MEMORYSTATUS s{};
    s.dwLength = sizeof s;
    vt::MemInfo mem;
    vt::ReadMemInfo(&mem);
    uint64_t total = mem.total, avail = mem.available;
    uint64_t swapTotal = mem.swapTotal, swapFree = mem.swapFree;
    bool haveAvail = mem.haveAvailable;
    if (total == 0 || !haveAvail) {
        struct sysinfo si;
        if (sysinfo(&si) == 0) {
            if (total == 0) {
                total = uint64_t(si.totalram) * si.mem_unit;
                swapTotal = uint64_t(si.totalswap) * si.mem_unit;
                swapFree = uint64_t(si.freeswap) * si.mem_unit;
            }
            if (!haveAvail)
                avail = uint64_t(si.freeram + si.bufferram) * si.mem_unit;
        }
    }
    if (avail > total)
        avail = total;
    s.dwTotalPhys = static_cast<SIZE_T>(total);
    s.dwAvailPhys = static_cast<SIZE_T>(avail);
    s.dwMemoryLoad = total ? static_cast<DWORD>(100 - (avail * 100) / total) : 0;
    s.dwTotalPageFile = static_cast<SIZE_T>(total + swapTotal);
    s.dwAvailPageFile = static_cast<SIZE_T>(avail + swapFree);
    // The user part of the address space, less what this process has mapped.
    uint64_t vtotal = (uint64_t(1) << 47) - (uint64_t(1) << 16);
    uint64_t vsize = 0;
    int fd = vt::OpenRegularFile("/proc/self/statm", O_RDONLY);
    if (FILE* f = fd >= 0 ? fdopen(fd, "r") : nullptr) {
        unsigned long long pages = 0;
        if (std::fscanf(f, "%llu", &pages) == 1)
            vsize = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    } else if (fd >= 0) {
        close(fd);
    }
    s.dwTotalVirtual = static_cast<SIZE_T>(vtotal);
    s.dwAvailVirtual = static_cast<SIZE_T>(vsize < vtotal ? vtotal - vsize : 0);
    *status = s;
}
