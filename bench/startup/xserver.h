// The X side of the benchmarks that start programs: one Xvfb for the whole run, on a display
// it picks itself, and the window a process has mapped.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct Server {
    pid_t pid = 0;
    std::string display;
    Display* dpy = nullptr;

    // Starts the server and sets DISPLAY for the programs started afterwards.
    bool Start()
    {
        int fds[2];
        if (pipe(fds))
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", "-noreset", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        size_t got = 0;
        while (got < sizeof buf - 1) {
            ssize_t n = read(fds[0], buf + got, 1);
            if (n <= 0 || buf[got] == '\n')
                break;
            got++;
        }
        close(fds[0]);
        if (got == 0)
            return false;
        display = ":" + std::string(buf, got);
        setenv("DISPLAY", display.c_str(), 1);
        dpy = XOpenDisplay(display.c_str());
        return dpy != nullptr;
    }
    ~Server()
    {
        if (dpy)
            XCloseDisplay(dpy);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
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
