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

#include "platform/kernel/datadir.h"
#include "platform/winapi.h"

namespace {

// Paths the program builds use backslashes between folders.
std::string HostPath(const char* path)
{
    std::string p = path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

bool ReadAll(const std::string& path, std::string* out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out->append(buf, static_cast<size_t>(n));
        if (out->size() > (1u << 24))
            break;  // no profile is this big; the rest is ignored
    }
    close(fd);
    return true;
}

// One pass over an INI text: each line is a section header, a key=value or anything else
// (skipped). Comments start with ';'.
struct Entry {
    std::string_view section;
    std::string_view key;    // empty for a section header
    std::string_view value;
};

std::vector<Entry> Parse(std::string_view text)
{
    std::vector<Entry> entries;
    std::string_view section;
    bool inSection = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            section = Trim(line.substr(1, close - 1));
            inSection = true;
            entries.push_back({section, {}, {}});
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos)
            continue;
        std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (!key.empty())
            entries.push_back({section, key, value});
    }
    return entries;
}

// Copies a list of names, each terminated, the whole ended by one more terminator; a list
// that does not fit is cut and doubly terminated, and then counts size - 2.
DWORD CopyList(const std::vector<std::string_view>& names, LPSTR out, DWORD size)
{
    if (size == 0)
        return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (std::string_view n : names) {
        for (char c : n) {
            if (pos + 2 >= size) {
                out[size - 2] = 0;
                out[size - 1] = 0;
                return size - 2;
            }
            out[pos++] = c;
        }
        if (pos + 2 >= size) {
            out[size - 2] = 0;
            out[size - 1] = 0;
            return size - 2;
        }
        out[pos++] = 0;
    }
    out[pos] = 0;
    return pos;
}

DWORD CopyText(std::string_view text, LPSTR out, DWORD size)
{
    if (size == 0)
        return 0;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

}  // namespace

HFILE _lopen(LPCSTR path, int mode)
{
    if (!path)
        return HFILE_ERROR;
    int flags = O_CLOEXEC;
    switch (mode & 3) {
    case OF_READ: flags |= O_RDONLY; break;
    case OF_WRITE: flags |= O_WRONLY; break;
    case OF_READWRITE: flags |= O_RDWR; break;
    default: return HFILE_ERROR;
    }
    int fd = open(HostPath(path).c_str(), flags);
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

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size)
{
    if (!out)
        return 0;
    std::string text;
    ReadAll(VtDataDir() + "/WIN.INI", &text);
    std::vector<Entry> entries = Parse(text);
    if (!section) {
        std::vector<std::string_view> names;
        for (const Entry& e : entries) {
            if (!e.key.empty())
                continue;
            bool seen = false;
            for (std::string_view n : names)
                seen = seen || SameNoCase(n, e.section);
            if (!seen)
                names.push_back(e.section);
        }
        return CopyList(names, out, size);
    }
    if (!key) {
        std::vector<std::string_view> names;
        for (const Entry& e : entries)
            if (!e.key.empty() && SameNoCase(e.section, section))
                names.push_back(e.key);
        return CopyList(names, out, size);
    }
    for (const Entry& e : entries)
        if (!e.key.empty() && SameNoCase(e.section, section) && SameNoCase(e.key, key))
            return CopyText(e.value, out, size);
    return CopyText(Trim(def ? def : ""), out, size);
}

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status)
        return;
    MEMORYSTATUS s{};
    s.dwLength = sizeof s;
    uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    bool haveAvail = false;
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1)
                total = kb * 1024;
            else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                avail = kb * 1024;
                haveAvail = true;
            } else if (std::sscanf(line, "SwapTotal: %llu kB", &kb) == 1)
                swapTotal = kb * 1024;
            else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1)
                swapFree = kb * 1024;
        }
        std::fclose(f);
    }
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
    if (FILE* f = std::fopen("/proc/self/statm", "re")) {
        unsigned long long pages = 0;
        if (std::fscanf(f, "%llu", &pages) == 1)
            vsize = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
    s.dwTotalVirtual = static_cast<SIZE_T>(vtotal);
    s.dwAvailVirtual = static_cast<SIZE_T>(vsize < vtotal ? vtotal - vsize : 0);
    *status = s;
}
