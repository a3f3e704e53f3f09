// The one handler of the libraries' messages (platform/messages.h).
#include "platform/messages.h"

#include <errno.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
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

}  // namespace

void RouteLibraryMessages(const char* name)
{
    {
        std::lock_guard<std::mutex> g(The().lock);
        The().program = name;
    }
    qInstallMessageHandler(FromQt);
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
