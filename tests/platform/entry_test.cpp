// The layer's main as a program sees it: the command line, the show command, the font and,
// in the 16-bit build, the previous instance.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "tests/platform/qtenv.h"

using namespace vt::testing;

namespace {

struct Probe {
    pid_t pid = -1;
    int in = -1;   // the probe's standard input
    int out = -1;  // its standard output
};

// The language variables of a probe's environment; unset where null.
struct Locale {
    const char* language = nullptr;
    const char* lcAll = nullptr;
    const char* lcMessages = nullptr;
    const char* lang = "C.UTF-8";
};

// ignored: a signal the probe is started with ignored, as under nohup.
Probe Start(const std::vector<std::string>& args, const std::string& home,
            const std::string& exe = VT_ENTRY_PROBE, const Locale& locale = Locale(),
            int ignored = 0)
{
    int toChild[2], fromChild[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    Probe r;
    r.pid = fork();
    if (r.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        setenv("VT_HOME", home.c_str(), 1);
        const std::pair<const char*, const char*> vars[] = {{"LANGUAGE", locale.language},
                                                            {"LC_ALL", locale.lcAll},
                                                            {"LC_MESSAGES", locale.lcMessages},
                                                            {"LANG", locale.lang}};
        for (const auto& [name, value] : vars)
            value ? setenv(name, value, 1) : unsetenv(name);
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    r.in = toChild[1];
    r.out = fromChild[0];
    return r;
}

// Everything the probe printed up to its second line.
std::string Report(Probe& r)
{
    std::string text;
    char c;
    int lines = 0;
    while (lines < 2 && read(r.out, &c, 1) == 1) {
        text += c;
        if (c == '\n')
            lines++;
    }
    return text;
}

int Finish(Probe& r)
{
    close(r.in);
    int status = 0;
    waitpid(r.pid, &status, 0);
    close(r.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EntryTest : public LayerTest {};

TEST_F(EntryTest, CommandLineIsTheArgumentsAsTheirBytes)
{
    // "-reverse" is one of Qt's own options: here it is the program's, and Qt never sees it.
    Probe r = Start({"dir\\\xE6\xA8\xA1\xE6\xA7\x98.bmp", "-reverse", "\x83\x65"}, home);
    std::string report = Report(r);
    EXPECT_EQ(Finish(r), 7);  // WinMain's result is the exit code
    EXPECT_NE(report.find("cmd=[dir\\\xE6\xA8\xA1\xE6\xA7\x98.bmp -reverse \x83\x65]"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("instance=1 prev=0 show=1 rtl=0 font=IPAGothic"), std::string::npos)
        << report;
    // Qt's own words are Japanese whatever the locale.
    EXPECT_NE(report.find("qt=名前"), std::string::npos) << report;
}

// The locale chooses the interface language once at start: its font and the language of
// Qt's own words (Japanese only with the Japanese interface).
TEST_F(EntryTest, TheLocaleChoosesTheFontAndQtsLanguage)
{
    struct Case {
        Locale locale;
        const char* shown;
    } cases[] = {
        {{"en", nullptr, nullptr, "C.UTF-8"}, "font=DejaVu Sans\ncmd=[x] qt=Name"},
        {{nullptr, nullptr, nullptr, "en_GB.UTF-8"}, "font=DejaVu Sans\ncmd=[x] qt=Name"},
        {{"fr:ja", nullptr, nullptr, "en_US.UTF-8"}, "font=IPAGothic\ncmd=[x] qt=名前"},
        {{nullptr, "ja_JP.eucJP", nullptr, "en_US.UTF-8"}, "font=IPAGothic\ncmd=[x] qt=名前"},
        {{nullptr, nullptr, nullptr, nullptr}, "font=IPAGothic\ncmd=[x] qt=名前"},
    };
    for (const Case& c : cases) {
        Probe r = Start({"x"}, home, VT_ENTRY_PROBE, c.locale);
        std::string report = Report(r);
        EXPECT_EQ(Finish(r), 7);
        EXPECT_NE(report.find(c.shown), std::string::npos)
            << (c.locale.language ? c.locale.language : "-") << " / "
            << (c.locale.lang ? c.locale.lang : "-") << ": " << report;
    }
}

// Qt's translations are only recommended: without them the program starts all the same,
// and Qt's own words stay English. A qt.conf beside a copy of the probe moves Qt's
// translations folder to one that is empty.
TEST_F(EntryTest, StartsWithoutQtsTranslations)
{
    std::string dir = home + "/bin";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/no-translations").c_str(), 0700), 0);
    std::string exe = dir + "/probe";
    {
        std::ifstream in(VT_ENTRY_PROBE, std::ios::binary);
        std::ofstream out(exe, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(chmod(exe.c_str(), 0700), 0);
    std::ofstream(dir + "/qt.conf")
        << "[Paths]\nPrefix=" << QLibraryInfo::path(QLibraryInfo::PrefixPath).toStdString()
        << "\nPlugins=" << QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()
        << "\nTranslations=" << home << "/no-translations\n";
    Probe r = Start({"x"}, home, exe);
    std::string report = Report(r);
    EXPECT_EQ(Finish(r), 7);
    EXPECT_NE(report.find("cmd=[x] qt=Name"), std::string::npos) << report;
}

// SIGTERM, SIGHUP and SIGINT end the program through its loop; one that whoever started it
// ignores (nohup) stays ignored.
TEST_F(EntryTest, TheSignalsThatEndASessionAreCaughtUnlessIgnoredAtStart)
{
    const std::pair<int, const char*> cases[] = {
        {0, "TERM=caught HUP=caught INT=caught "},
        {SIGHUP, "TERM=caught HUP=ignored INT=caught "},
        {SIGINT, "TERM=caught HUP=caught INT=ignored "},
    };
    for (const auto& [ignored, handled] : cases) {
        SCOPED_TRACE(ignored);
        Probe r = Start({"signals"}, home, VT_ENTRY_PROBE, Locale(), ignored);
        Report(r);
        std::string line;
        char c;
        while (read(r.out, &c, 1) == 1 && c != '\n')
            line += c;
        Finish(r);
        EXPECT_EQ(line, handled);
    }
}

TEST_F(EntryTest, NoArgumentsGiveAnEmptyCommandLine)
{
    Probe r = Start({}, home);
    std::string report = Report(r);
    Finish(r);
    EXPECT_NE(report.find("cmd=[]"), std::string::npos) << report;
}

TEST_F(EntryTest, PreviousInstanceIsAnotherRunningCopy)
{
    std::string fresh = home + "/not/yet";  // the data folder is made when missing
    Probe first = Start({"hold"}, fresh);
    EXPECT_NE(Report(first).find("prev=0"), std::string::npos);
    Probe second = Start({}, fresh);
    std::string report = Report(second);
    Finish(second);
#ifdef VT_BUILD16
    EXPECT_NE(report.find("prev=1"), std::string::npos) << report;
#else
    EXPECT_NE(report.find("prev=0"), std::string::npos) << report;  // copies run side by side
#endif
    Finish(first);
    Probe third = Start({}, fresh);
    report = Report(third);
    Finish(third);
    EXPECT_NE(report.find("prev=0"), std::string::npos) << report;  // the lock went with it
}

#ifdef VT_BUILD16
// A copy that ends by itself takes its lock file along; one that is killed leaves it, and the
// next copy takes it over as its own and removes it in turn.
TEST_F(EntryTest, TheLockFileGoesWithACopyThatEnds)
{
    const std::string lock = home + "/vitr.lock";
    struct stat st;
    for (bool killed : {false, true}) {
        Probe first = Start({"hold"}, home);
        EXPECT_NE(Report(first).find("prev=0"), std::string::npos);
        EXPECT_EQ(lstat(lock.c_str(), &st), 0) << "no lock while it runs";
        if (killed) {
            kill(first.pid, SIGKILL);
            close(first.in);
            close(first.out);
            waitpid(first.pid, nullptr, 0);
            EXPECT_EQ(lstat(lock.c_str(), &st), 0) << "a killed copy removes nothing";
            Probe next = Start({"hold"}, home);
            EXPECT_NE(Report(next).find("prev=0"), std::string::npos) << "not taken over";
            EXPECT_EQ(Finish(next), 7);
        } else {
            EXPECT_EQ(Finish(first), 7);
        }
        EXPECT_NE(lstat(lock.c_str(), &st), 0) << (killed ? "after the next copy" : "left behind");
    }
}
#endif

#ifdef VT_BUILD16
// A lock that is not a regular file is not used: the copy starts at once, checks for no
// other copy and says so. A link is not followed: nothing is made or locked at its target.
TEST_F(EntryTest, LockThatIsNotAFileIsNeverWaitedOn)
{
    enum Kind { Fifo, Folder, DanglingLink, LinkToAFile };
    struct Case {
        const char* what;
        Kind kind;
    } cases[] = {{"fifo", Fifo},
                 {"folder", Folder},
                 {"dangling-link", DanglingLink},
                 {"link-to-a-file", LinkToAFile}};
    for (const Case& c : cases) {
        std::string dir = home + "/" + c.what;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        std::string lock = dir + "/vitr.lock", target = home + "/" + c.what + ".target";
        if (c.kind == LinkToAFile)
            std::ofstream(target).close();
        int made = c.kind == Fifo     ? mkfifo(lock.c_str(), 0600)
                   : c.kind == Folder ? mkdir(lock.c_str(), 0700)
                                      : symlink(target.c_str(), lock.c_str());
        ASSERT_EQ(made, 0) << c.what;
        alarm(20);  // a hang ends the test here
        Probe first = Start({"hold"}, dir);
        EXPECT_NE(Report(first).find("prev=0"), std::string::npos) << c.what;
        Probe second = Start({}, dir);
        std::string report = Report(second);
        Finish(second);
        Finish(first);
        alarm(0);
        EXPECT_NE(report.find("prev=0"), std::string::npos) << c.what << ": " << report;
        struct stat st;
        ASSERT_EQ(lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(c.kind == Fifo     ? S_ISFIFO(st.st_mode)
                  : c.kind == Folder ? S_ISDIR(st.st_mode)
                                     : S_ISLNK(st.st_mode),
                  true)
            << c.what;
        if (c.kind == DanglingLink) {
            EXPECT_NE(lstat(target.c_str(), &st), 0) << "made at the link's target";
        }
        if (c.kind == LinkToAFile) {
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_size, 0);
        }
    }
}
#endif

}  // namespace
