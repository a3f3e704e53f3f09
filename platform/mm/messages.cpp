// The one handler of the libraries' messages (platform/messages.h).
#include "platform/messages.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vt {

namespace {

// Never destroyed: Qt and the sound libraries still speak while the process's statics go.
struct State {
    std::mutex lock;
    std::string program = program_invocation_short_name;
    std::set<std::string> said;               // library and kind of each message said
    std::map<std::string, int> expected;      // libraries whose messages are dropped
};
State& The()
{
    static State* state = new State;
    return *state;
}

const char* QtKind(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    default:
        return nullptr;  // debugging and information: for a developer's build of Qt
    }
}

void FromQt(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        // Qt ends the program after this; the reason is said whatever came before.
        const std::string line = The().program + ": Qt: " + text.toStdString() + "\n";
        (void)!write(STDERR_FILENO, line.data(), line.size());
        return;
    }
    if (const char* kind = QtKind(type))
        LibraryMessage("Qt", kind, text.toUtf8().constData());
}

// libwayland-client's messages; the format tells one kind from another.
void FromWayland(const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    LibraryMessage("wayland", format ? format : "", text);
}

// libwayland-client writes to stderr unless told otherwise, and Qt's Wayland plugin loads it
// while it looks for a display, before the program could reach it. It is opened here first, so
// that the plugin finds it loaded with the handler set; where it is not installed no plugin
// can use it, and the program needs it nowhere else.
void RouteWaylandMessages()
{
    using Handler = void (*)(const char*, va_list);
    if (void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL))
        if (auto set = reinterpret_cast<void (*)(Handler)>(dlsym(wayland, "wl_log_set_handler_client")))
            set(FromWayland);
}

}  // namespace

void RouteLibraryMessages(const char* name)
{
    {
        std::lock_guard<std::mutex> g(The().lock);
        The().program = name;
    }
    qInstallMessageHandler(FromQt);
    RouteWaylandMessages();
}

void LibraryMessage(const char* library, const char* kind, const char* text)
{
    std::string line;
    {
        State& s = The();
        std::lock_guard<std::mutex> g(s.lock);
        if (s.expected[library] > 0 || !s.said.insert(std::string(library) + '\n' + kind).second)
            return;
        line = s.program + ": " + library + ": " + (text ? text : "");
    }
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    line += " (further messages of this kind are not shown)\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

ExpectedLibraryMessages::ExpectedLibraryMessages(const char* library) : library_(library)
{
    std::lock_guard<std::mutex> g(The().lock);
    The().expected[library_]++;
}

ExpectedLibraryMessages::~ExpectedLibraryMessages()
{
    std::lock_guard<std::mutex> g(The().lock);
    The().expected[library_]--;
}

}  // namespace vt
