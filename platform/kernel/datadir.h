// Where a user's data lives: VT_HOME if set, else $XDG_CONFIG_HOME/vitrel, else
// ~/.config/vitrel. The folder is created (with its parents) if missing.
// Internal to the layer: the registry hive, the private profiles and WIN.INI live here.
#pragma once

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// The data folder's path as the environment names it; nothing is created.
inline std::string VtDataDirPath()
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
inline bool VtMakeFolders(const std::string& dir, std::string* why)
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
inline std::string VtDataDir()
{
    static std::mutex mutex;
    static std::string ready, reported;
    std::string dir = VtDataDirPath();
    std::lock_guard lock(mutex);
    struct stat st;
    if (dir == ready && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return dir;
    std::string why;
    if (VtMakeFolders(dir, &why)) {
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
