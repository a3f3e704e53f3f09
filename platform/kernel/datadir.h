// Where a user's data lives: VT_HOME if set, else $XDG_CONFIG_HOME/vitrel, else
// ~/.config/vitrel. The folder is created (with its parents) if missing.
// Internal to the layer: the registry hive, the private profiles and WIN.INI live here.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

inline std::string VtDataDir()
{
    std::string dir;
    const char* home = std::getenv("VT_HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (home && *home) {
        dir = home;
    } else if (xdg && *xdg) {
        dir = std::string(xdg) + "/vitrel";
    } else {
        const char* user = std::getenv("HOME");
        if (!user || !*user) {
            const passwd* pw = getpwuid(getuid());
            user = pw ? pw->pw_dir : "/tmp";
        }
        dir = std::string(user) + "/.config/vitrel";
    }
    // mkdir -p: each missing component in turn.
    for (size_t pos = 1; pos <= dir.size(); pos++) {
        if (pos == dir.size() || dir[pos] == '/') {
            std::string part = dir.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                break;
        }
    }
    return dir;
}
