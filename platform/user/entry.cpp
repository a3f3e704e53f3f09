// The layer's main: starts Qt, forms what the program entry receives and calls WinMain.
// Around that: one plain line and status 1 where there is no display, Qt's own texts in
// Japanese, and the end of the session (SIGTERM, SIGHUP, SIGINT) ending the program cleanly.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/audiodevice.h"
#include "platform/host.h"
#include "platform/layer.h"
#include "platform/messages.h"
#include "platform/turn.h"
#include "platform/user/core.h"
#include "platform/user/translations.h"

// The module handles are only compared with null by the program.
struct VtModule {
    int unused;
};

namespace {

#ifdef VT_BUILD16
constexpr const char* PROGRAM = "vitr";
#else
constexpr const char* PROGRAM = "vitr32";
#endif

VtModule module{0};

#ifdef VT_BUILD16
VtModule previous{0};

// Another vitr of this user holds the lock for as long as it runs; the lock goes with the
// process, however it ends, and a copy that ends by returning from its loop removes the file.
std::string instanceLock;
int instanceFd = -1;

void RemoveInstanceLock() { vt::DropLockFile(instanceLock.c_str(), instanceFd); }

bool AnotherInstanceRuns()
{
    instanceLock = vt::DataDir() + "/vitr.lock";
    // Only a regular file serves: a FIFO or a device in its place is never waited on, and a
    // link is never followed (a dangling one would make its target, wherever it points).
    bool busy = false;
    instanceFd = vt::TakeLockFile(instanceLock.c_str(), false, 0600, &busy);
    if (instanceFd >= 0) {
        std::atexit(RemoveInstanceLock);
        return false;
    }
    if (busy && errno == EWOULDBLOCK)
        return true;
    const char* why = busy              ? std::strerror(errno)
                      : errno == ELOOP  ? "a symbolic link, which is not followed"
                      : errno == EISDIR ? "a folder"
                      : errno == ENXIO  ? "not a file"
                                        : std::strerror(errno);
    std::fprintf(stderr, "vitr: cannot %s %s (%s); not checking for another copy.\n",
                 busy ? "lock" : "open", instanceLock.c_str(), why);
    return false;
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

// The program's arguments are its own: Qt sees none of them (a pattern file may be named
// like one of Qt's options). The command line is the arguments from first on.
std::string CommandLine(int argc, char** argv, int first)
{
    std::string line;
    for (int i = first; i < argc; i++) {
        if (i > first)
            line += ' ';
        line += argv[i];
    }
    return line;
}

// --help and --version, as the first argument, answer on standard output and end the program
// before anything opens; "--" ends the options, so "vitr32 -- --help" loads a pattern file
// named --help. Returns the index of the first argument of the command line, or -1 once an
// option has been answered.
int AnswerOptions(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string first = argv[1];
    if (first == "--")
        return 2;
    if (first == "--version") {
        std::printf("%s (Vitrel) %s\n", PROGRAM, VT_VERSION);
        return -1;
    }
    if (first == "--help") {
        std::printf(
            vt::Tr("Usage: %s [PATTERN.BMP]\n"
                   "       %s --help | --version\n"
                   "Vitrel, a tile-clearing puzzle game, keeping its settings and high scores in %s.\n"
                   "PATTERN.BMP is a 288 x 64 tile bitmap to use instead of the remembered one;\n"
                   "\"--\" before it lets its name begin with \"--\".\n"
                   "\n"
                   "The game finds its pattern, sounds and music in the current folder.\n"
                   "Its data: $VT_HOME, else $XDG_CONFIG_HOME/vitrel, else ~/.config/vitrel.\n"
                   "\n"
                   "Environment:\n"
                   "  VT_HOME          the data folder\n"
                   "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
                   "                   the interface language: the first language named there\n"
                   "                   that the game has; English where it has none of them,\n"
                   "                   Japanese where none is named\n"
                   "  DISPLAY, WAYLAND_DISPLAY\n"
                   "                   the display\n"
                   "  SDL_AUDIODRIVER  the sound driver\n"),
            PROGRAM, PROGRAM,
#ifdef VT_BUILD16
            "VITR.INI"
#else
            vt::Tr("a registry hive")
#endif
        );
        return -1;
    }
    return 1;
}

// --- No display ---------------------------------------------------------------------------
// Qt looks for its display while the application is made. Where it finds none it reports a
// fatal error and aborts (a core dump, and a hint to reinstall). Instead the program says in
// one line which display it could not open and ends with status 1. What Qt says meanwhile is
// held back: shown as usual once a display is open, dropped for the one line where none is.

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

bool findingDisplay = false;
QtMessageHandler qtHandler = nullptr;
// libwayland says why each display it tries cannot be reached; the search expects that.
std::optional<vt::ExpectedLibraryMessages> waylandSearch;
std::vector<HeldMessage>& Held()
{
    static std::vector<HeldMessage> held;
    return held;
}

std::string NoDisplayLine()
{
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool waylandAsked = qpa && std::string(qpa).rfind("wayland", 0) == 0;
    const char* name = waylandAsked ? (wayland && *wayland ? wayland : "wayland-0")
                                    : (x && *x ? x : (wayland && *wayland ? wayland : nullptr));
    if (!name)
        return std::string(PROGRAM) + ": no display: DISPLAY is not set";
    return std::string(PROGRAM) + ": cannot open display \"" + name + "\"";
}

void WhileFindingDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!findingDisplay) {
        qtHandler(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        std::string line = NoDisplayLine() + "\n";
        (void)!write(STDERR_FILENO, line.data(), line.size());
        _exit(1);  // the application is half made: nothing of it may run down
    }
    Held().push_back({type, context.category ? context.category : "", text});
}

void BeginFindingDisplay()
{
    findingDisplay = true;
    waylandSearch.emplace("wayland");
    qtHandler = qInstallMessageHandler(WhileFindingDisplay);
}

void DisplayFound()
{
    findingDisplay = false;
    waylandSearch.reset();
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage& m : Held()) {
        QMessageLogContext context(nullptr, 0, nullptr,
                                   m.category.empty() ? nullptr : m.category.c_str());
        qtHandler(m.type, context, m.text);
    }
    Held().clear();
}

// --- The end of the session ---------------------------------------------------------------
// SIGTERM (the session ends), SIGHUP (the terminal closes) and SIGINT (Ctrl+C) end the
// program as the end of the session does: without asking, a game in progress simply ends.
// The handler only writes a byte into a pipe; the event loop reads it and destroys the
// program's top-level windows, so that the program's own WM_DESTROY runs and posts the quit
// message, and an open message box or dialog ends with its owner. main then returns as after
// any other exit. Further signals while that runs change nothing: the end of a session sends
// SIGHUP right behind SIGTERM, and the clean end must not be cut short by it.

int endPipe[2] = {-1, -1};

void OnEndSignal(int)
{
    int saved = errno;
    char byte = 1;
    (void)!write(endPipe[1], &byte, 1);
    errno = saved;
}

constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// Before Qt starts, so that a signal from the first moment on is kept for the loop.
void CatchEndSignals()
{
    if (pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // the signals keep their usual effect
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : END_SIGNALS) {
        struct sigaction old {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
}

void EndSession()
{
    // Unowned top-level windows first: the windows they own go with them.
    for (bool ownedToo : {false, true}) {
        std::vector<HWND> windows = vt::AllWindows();
        for (HWND hwnd : windows) {
            VtWindow* w = vt::Win(hwnd);
            if (w && !(w->style & WS_CHILD) && (ownedToo || !w->parent))
                DestroyWindow(hwnd);
        }
    }
    // Whatever the windows did, the program's loop ends.
    PostQuitMessage(0);
}

void ListenForEndSignals()
{
    if (endPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (read(endPipe[0], bytes, sizeof bytes) > 0) {
        }
        EndSession();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // The language first: it may point gettext at a catalogue through LANGUAGE, which only
    // this thread may set, and --help speaks it.
    vt::UiChoice();
    const int first = AnswerOptions(argc, argv);
    if (first < 0)
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    NoBusLaunch();
    CatchEndSignals();
    vt::mm::StartAudioDevice();  // after the environment is settled
    vt::RouteLibraryMessages(PROGRAM);
    static std::string commandLine = CommandLine(argc, argv, first);
    static char* qtArgv[] = {argv[0], nullptr};
    static int qtArgc = 1;
    vt::BeginFontSetup();
    BeginFindingDisplay();
    QApplication app(qtArgc, qtArgv);
    DisplayFound();
    QApplication::setQuitOnLastWindowClosed(false);
    vt::InitFonts();
    // Qt's own texts in the interface language, where Qt has them.
    vt::InstallQtTranslations();
    ListenForEndSignals();

    HINSTANCE prev = nullptr;
#ifdef VT_BUILD16
    if (AnotherInstanceRuns())
        prev = &previous;
#endif
    // The program's message loop ends every turn: the stores save a turn's writes at once.
    vt::LoopEndsTurns();
    return WinMain(&module, prev, commandLine.data(), SW_SHOWNORMAL);
}
