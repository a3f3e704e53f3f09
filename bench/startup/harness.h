// What the benchmarks that start programs share: one Xvfb for the whole run, on a display it
// picks itself, the window a process has mapped, and their arithmetic.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/xvfb.h"

struct Server {
    Xvfb xvfb;
    Display* dpy = nullptr;

    // Starts the server and sets DISPLAY for the programs started afterwards.
    bool Start()
    {
        if (!xvfb.Start())
            return false;
        setenv("DISPLAY", xvfb.display.c_str(), 1);
        dpy = XOpenDisplay(xvfb.display.c_str());
        return dpy != nullptr;
    }
    ~Server()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
};

// The mapped top-level window of a process, found by its _NET_WM_PID; 0 if none yet.
inline Window FindWindowOf(Display* d, pid_t pid)
{
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; i++) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1 && *(unsigned long*)data == (unsigned long)pid)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

// A window may go away while it is looked at.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Starts a program in cwd with home as its settings folder, on the silent audio driver and
// the X server, its output dropped; env (NAME=value, or NAME alone to unset) comes last.
inline pid_t Launch(const std::string& exe, const std::string& cwd, const std::string& home,
                    const std::vector<std::string>& env = {})
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()))
            _exit(127);
        setenv("VT_HOME", home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

// A setting from the environment, or its default.
inline std::string Env(const char* name, const char* def)
{
    const char* v = getenv(name);
    return v && *v ? v : def;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
