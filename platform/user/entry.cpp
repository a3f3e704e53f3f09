// The layer's main: starts Qt, forms what the program entry receives and calls WinMain.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/kernel/datadir.h"
#include "platform/user/internal.h"

// The module handles are only compared with null by the program.
struct VtModule {
    int unused;
};

namespace {

VtModule module{0};

#ifdef VT_BUILD16
VtModule previous{0};

// Another vitr of this user holds the lock for as long as it runs; the lock goes with the
// process, however it ends.
bool AnotherInstanceRuns()
{
    std::string path = VtDataDir() + "/vitr.lock";
    // Only a regular file serves: a FIFO or a device in its place is never waited on.
    int fd = vt::OpenRegularFile(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "vitr: cannot open %s; not checking for another copy.\n",
                     path.c_str());
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return false;  // kept open (and locked) until the process ends
    close(fd);
    return true;
}
#endif

// With no session bus to reach, the libraries beneath the layer would try to launch one:
// a fork of the whole process at start, and where dbus-launch exists a bus daemon left
// running after the game. Tell them there is none. Set before any thread starts.
void NoBusLaunch()
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        std::string bus = std::string(runtime) + "/bus";
        if (access(bus.c_str(), F_OK) == 0)
            return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace

int main(int argc, char** argv)
{
    NoBusLaunch();
    // The program's arguments are its own: Qt sees none of them (a pattern file may be
    // named like one of Qt's options).
    static std::string commandLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    static char* qtArgv[] = {argv[0], nullptr};
    static int qtArgc = 1;
    QApplication app(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    vt::InitFonts();

    HINSTANCE prev = nullptr;
#ifdef VT_BUILD16
    if (AnotherInstanceRuns())
        prev = &previous;
#endif
    return WinMain(&module, prev, commandLine.data(), SW_SHOWNORMAL);
}
