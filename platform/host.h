// Small facts about the host system that every library of the layer may use. Header only,
// so that any layer library (and its tests) can include it without linking another part.
//   IsCp932Lead   the first byte of a double-byte character of the Japanese code page
//   HostPath      a path the program builds, with backslashes, as the file system's path
//   OpenRegularFile  open(2) that never blocks and opens nothing but a regular file
//   TakeLockFile  a lock file's flock, on the file that is still at its path
//   DropLockFile  the lock file removed and let go
//   ReadMemInfo   the machine's memory figures from /proc/meminfo
//   DataDir       where a user's data lives: the registry hive, the private profiles, WIN.INI
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace vt {

// True for the bytes that begin a two-byte character in CP932 (0x81..0x9F, 0xE0..0xFC); the
// byte after one is its second half, whatever its value.
constexpr bool IsCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Paths the program builds use backslashes between folders; the file system uses slashes.
// Every other byte passes through unchanged.
inline std::string HostPath(std::string_view path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

inline std::string HostPath(const char* path) { return HostPath(std::string_view(path ? path : "")); }

// Opens path as open(2) does, but only a regular file. A FIFO, a device, a directory or a
// socket in its place is never waited for and never read: the open is made without blocking,
// the descriptor's type is checked, and anything but a regular file fails with EISDIR (a
// directory) or ENXIO (anything else). The descriptor returned blocks as usual again and is
// closed on exec; flags are those of open(2).
inline int OpenRegularFile(const char* path, int flags, mode_t mode = 0)
{
    int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = why;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) {
        int now = fcntl(fd, F_GETFL);
        if (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
            int why = errno;
            ::close(fd);
            errno = why;
            return -1;
        }
    }
    return fd;
}

// True while path names the file fd is open on (not a link, not a file made after it).
inline bool NamesFile(const char* path, int fd)
{
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Opens path as a lock file (a regular file, made with mode when missing, never through a
// link) and takes its flock, waiting for it or not. A holder removes its lock file before it
// lets go (DropLockFile), so a lock won on a file no longer at the path is no lock: it is let
// go and the path opened again. Returns the descriptor, locked, or -1 with errno; *busy tells
// a lock held elsewhere (or refused by the file system) from a file that cannot be opened.
inline int TakeLockFile(const char* path, bool wait, mode_t mode, bool* busy = nullptr)
{
    if (busy)
        *busy = false;
    for (;;) {
        int fd = OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, mode);
        if (fd < 0)
            return -1;
        int locked;
        while ((locked = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            int why = errno;
            ::close(fd);
            if (busy)
                *busy = true;
            errno = why;
            return -1;
        }
        if (NamesFile(path, fd))
            return fd;
        ::close(fd);
    }
}

// Removes the lock file fd holds, where the path still names it, then lets the lock go.
inline void DropLockFile(const char* path, int fd)
{
    if (NamesFile(path, fd))
        unlink(path);
    ::close(fd);
}

// The figures of /proc/meminfo in bytes; a have... flag is false where the line is missing.
struct MemInfo {
    uint64_t total = 0;
    uint64_t available = 0;
    uint64_t swapTotal = 0;
    uint64_t swapFree = 0;
    bool haveTotal = false;
    bool haveAvailable = false;
};

// Reads MemTotal, MemAvailable, SwapTotal and SwapFree; false when the file cannot be read.
// The path is there for tests; the kernel's file is the default.
inline bool ReadMemInfo(MemInfo* out, const char* path = "/proc/meminfo")
{
    *out = MemInfo{};
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        return false;
    }
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) {
            out->total = kb * 1024;
            out->haveTotal = true;
        } else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            out->available = kb * 1024;
            out->haveAvailable = true;
        } else if (std::sscanf(line, "SwapTotal: %llu kB", &kb) == 1) {
            out->swapTotal = kb * 1024;
        } else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) {
            out->swapFree = kb * 1024;
        }
    }
    std::fclose(f);
    return true;
}

// Where a user's data lives: VT_HOME if set, else $XDG_CONFIG_HOME/vitrel, else
// ~/.config/vitrel.

// The data folder's path as the environment names it; nothing is created.
inline std::string DataDirPath()
{
    const char* home = std::getenv("VT_HOME");
    if (home && *home)
        return home;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg)
        return std::string(xdg) + "/vitrel";
    const char* user = std::getenv("HOME");
    if (!user || !*user) {
        const passwd* pw = getpwuid(getuid());
        user = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(user) + "/.config/vitrel";
}

// Creates a folder and each missing parent (mode 0700), and checks that the program can
// write in it. On failure *why says which folder failed and how.
inline bool MakeFolders(const std::string& dir, std::string* why)
{
    for (size_t pos = 1; pos <= dir.size(); pos++) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        if (dir[pos - 1] == '/')
            continue;  // "//" or a final "/": nothing between
        std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) == 0)
            continue;
        int err = errno;
        struct stat st;
        if (err == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        if (err == EEXIST)
            err = ENOTDIR;
        *why = (part == dir ? "" : part + ": ") + std::strerror(err);
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

// The data folder, created if missing. A folder that cannot be used is reported once on
// stderr; the program goes on, and what it stores there fails as on any unwritable file.
inline std::string DataDir()
{
    static std::mutex mutex;
    static std::string ready, reported;
    std::string dir = DataDirPath();
    std::lock_guard lock(mutex);
    struct stat st;
    if (dir == ready && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return dir;
    std::string why;
    if (MakeFolders(dir, &why)) {
        ready = dir;
    } else if (dir != reported) {
        reported = dir;
        std::fprintf(stderr,
                     "%s: cannot use the settings folder %s (%s); settings and high scores "
                     "will not be saved.\n",
                     program_invocation_short_name, dir.c_str(), why.c_str());
    }
    return dir;
}

}  // namespace vt
