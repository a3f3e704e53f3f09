// Start-up of vitr32 beside a minimal Qt window with a menu bar, each started afresh on one
// Xvfb: the time from exec to the first drawing inside the mapped window, the resident
// memory 2 s after exec, and the processor time the process used by then (all threads, user
// and system; it idles after its first frame, and this figure moves much less than the
// wall-clock one when other work loads the machine), and that of its UI thread up to the
// first frame, and the time that thread spent blocked up to then (neither running nor waiting
// for a processor: waiting for a lock, the X server, a bus), which shows what it waited for
// apart from the machine's load.
//
// Every start is in the programs' default language, Japanese, unless its case names another:
// "english" (LANGUAGE=en) and "catalogue" (LANG=<code>.UTF-8 for the first code of po/LINGUAS,
// whose compiled catalogue must be in share/locale beside vitr32), both against the Japanese
// first start; neither may map the Japanese font (IPAGothic), and the bench fails if one does.
//
// The cases run interleaved, one start of each per round, the order rotated every round, so
// that a slow spell of the machine weighs on every case alike. Each figure is a median of the
// per-round ratios against the minimal window of the same round.
//
//   bench_startup [--rounds N] [--desktop]  (VT_BENCH_VITR32, VT_BENCH_MINIMAL, VT_BENCH_DATA,
//                                        VT_BENCH_LINGUAS;
//                                        VT_BENCH_BEFORE: an earlier vitr32, as cases of its own)
//
// --desktop: instead, the usual start on a player's desktop with the audio driver SDL picks,
// each kind beside the minimal window under the same conditions: a D-Bus session with the
// accessibility bus and a system bus, and a sound server ("bus"); the sound server alone
// ("server"); no server and no device at all ("none").
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/startup/desktop.h"
#include "bench/startup/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

Server server;

// The scheduler's count for a thread of a process so far: the time it ran and the time it
// waited for a processor; false if it cannot be read.
bool ThreadSched(pid_t pid, pid_t tid, double& runSeconds, double& queuedSeconds)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    long long run = -1, queued = -1;
    if (!(f >> run >> queued))
        return false;
    runSeconds = run / 1e9;
    queuedSeconds = queued / 1e9;
    return true;
}

Window FindWindow(pid_t pid) { return FindWindowOf(server.dpy, pid); }

// The colour of one pixel of a window, counted from its bottom-left corner; -1 if it
// cannot be read yet.
long PixelFromBottom(Window w, int x, int yUp)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(server.dpy, w, &a) || a.map_state != IsViewable || a.height <= yUp)
        return -1;
    XImage* img = XGetImage(server.dpy, w, x, a.height - 1 - yUp, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return -1;
    long p = (long)(XGetPixel(img, 0, 0) & 0xFFFFFF);
    XDestroyImage(img);
    return p;
}

// Whether a process has the Japanese font's file (ipag.ttf, ipagp.ttf) mapped.
bool MapsJapaneseFont(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(f, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, 4, "ipag") == 0)
            return true;
    }
    return false;
}

// The first language code of a LINGUAS file (codes separated by blanks, # begins a comment);
// empty if it names none.
std::string FirstLinguas(const std::string& path)
{
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string code;
        if (words >> code)
            return code;
    }
    return "";
}

long RssKb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}

// The wall tile's colour at its centre, from the pattern the program shows.
long WallColour(const std::string& bmp)
{
    std::ifstream f(bmp, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
    if (d.size() < 54)
        return -1;
    uint32_t off;
    int32_t w, h;
    memcpy(&off, &d[10], 4);
    memcpy(&w, &d[18], 4);
    memcpy(&h, &d[22], 4);
    // Tile 8 of the top row, pixel (16, 15): file rows run bottom-up.
    size_t stride = ((size_t)w * 3 + 3) & ~(size_t)3;
    size_t row = (size_t)(h - 1 - 15), at = off + row * stride + (8 * 32 + 16) * 3;
    if (at + 3 > d.size())
        return -1;
    return (long)d[at + 2] << 16 | (long)d[at + 1] << 8 | d[at];
}

struct Case {
    const char* name;
    std::string exe, cwd;
    long colour;
    int probeX, probeUp;
    std::string settings;  // empty: a fresh settings folder for every start
    std::vector<double> seconds;
    std::vector<double> rssKb;
    std::vector<double> cpuSeconds;
    std::vector<double> uiCpuSeconds;
    std::vector<std::string> env = {};  // for Launch
    const char* against = "minimal";    // the case its ratios are taken against
    std::vector<double> uiBlockedSeconds = {};
    int mapsJapaneseFont = 0;  // the starts that had the Japanese font mapped at 2 s
};

// Whether a case names an interface language; without one it starts in Japanese.
bool NamesLanguage(const Case& c)
{
    for (const std::string& e : c.env)
        for (const char* name : {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="})
            if (e.rfind(name, 0) == 0)
                return true;
    return false;
}

struct Result {
    double seconds = -1;
    long rssKb = -1;
    double cpuSeconds = -1;
    double uiCpuSeconds = -1;      // the main thread's, up to the first frame
    double uiBlockedSeconds = -1;  // the main thread's time blocked, up to the first frame
    bool mapsJapaneseFont = false;
};

// Starts the program, waits until the wanted colour shows at the probe point, and reads its
// resident memory 2 s after exec (or at the first frame, if that comes later).
// With no settings folder given, each run starts afresh (a first start, which writes every
// setting); with one, the run finds the settings a previous run left (the usual start).
Result RunOnce(const Case& c, bool cleanEnd = false)
{
    char fresh[] = "/tmp/vt-bench-XXXXXX";
    if (c.settings.empty() && !mkdtemp(fresh))
        return {};
    const std::string home = c.settings.empty() ? fresh : c.settings;
    auto t0 = Clock::now();
    const pid_t pid = Launch(c.exe, c.cwd, home, c.env);
    Result r;
    auto deadline = t0 + std::chrono::seconds(20);
    Window w = 0;
    while (Clock::now() < deadline) {
        if (!w)
            w = FindWindow(pid);
        if (w && PixelFromBottom(w, c.probeX, c.probeUp) == c.colour) {
            r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            double run, queued;
            if (ThreadSched(pid, pid, run, queued)) {
                r.uiCpuSeconds = run;
                // From the fork: the fork and exec count alike for every case.
                r.uiBlockedSeconds = std::max(0.0, r.seconds - run - queued);
            }
            break;
        }
        usleep(1000);
    }
    auto settle = t0 + std::chrono::seconds(2);
    if (Clock::now() < settle)
        usleep((useconds_t)std::chrono::duration_cast<std::chrono::microseconds>(settle - Clock::now()).count());
    r.rssKb = RssKb(pid);
    r.mapsJapaneseFont = MapsJapaneseFont(pid);
    // Killed outright, so that no way out of its own is counted in its processor time; the
    // run that leaves the settings for the usual start ends as the user would end it.
    kill(pid, cleanEnd ? SIGTERM : SIGKILL);
    rusage usage{};
    if (wait4(pid, nullptr, 0, &usage) == pid)
        r.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (c.settings.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return r;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] > 0 && b[i] > 0)
            r.push_back(a[i] / b[i]);
    return r;
}

void Range(const std::vector<double>& v, double& lo, double& hi)
{
    lo = v.empty() ? 0 : *std::min_element(v.begin(), v.end());
    hi = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 11;
    bool desktop = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, atoi(argv[++i]));
        else if (!strcmp(argv[i], "--desktop"))
            desktop = true;
        else {
            fprintf(stderr, "usage: bench_startup [--rounds N] [--desktop]\n");
            return 2;
        }
    }
    std::string vitr32 = Env("VT_BENCH_VITR32", VT_DEFAULT_VITR32);
    std::string minimal = Env("VT_BENCH_MINIMAL", VT_DEFAULT_MINIMAL);
    std::string data = Env("VT_BENCH_DATA", VT_DEFAULT_DATA);
    const std::string linguas = Env("VT_BENCH_LINGUAS", VT_DEFAULT_LINGUAS);
    // Japanese, the programs' own language, wherever the bench is run from.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    if (vitr32.empty() || minimal.empty() || !server.Start()) {
        fprintf(stderr, "bench_startup: needs VT_BENCH_VITR32, VT_BENCH_MINIMAL and Xvfb\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);  // a window may go away while it is looked at
    long wall = WallColour(data + "/BLOCK.BMP");

    // The usual start: the settings of an earlier run are there to be read.
    char kept[] = "/tmp/vt-bench-home-XXXXXX";
    std::string keptHome = mkdtemp(kept) ? kept : "";
    // The same program with no music file to open: shows what opening the music costs.
    char quiet[] = "/tmp/vt-bench-data-XXXXXX";
    std::filesystem::path quietDir = mkdtemp(quiet) ? quiet : "";
    if (!quietDir.empty()) {
        // Files only, no shell: the folder names come from outside.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(data, ec)) {
            std::string ext = e.path().extension().string();
            if (e.is_regular_file() && ext != ".MID" && ext != ".mid")
                std::filesystem::copy_file(e.path(), quietDir / e.path().filename(), ec);
        }
        if (ec)
            quietDir.clear();
    }

    // vitr32: the centre of the bottom-left wall tile of the field. Minimal: its area.
    std::vector<Case> cases;
    Desktop services;
    const std::string before = Env("VT_BENCH_BEFORE", "");
    char keptBefore[] = "/tmp/vt-bench-home-XXXXXX";
    const bool keepsBefore = !before.empty() && mkdtemp(keptBefore);
    if (desktop) {
        if (!services.Make() || !services.StartBuses() || !services.StartSound()) {
            fprintf(stderr, "bench_startup: cannot start dbus-daemon, the accessibility bus or pulseaudio\n");
            return 1;
        }
        // The usual start in each: the settings an earlier run left.
        const struct {
            const char *minimal, *vitr32, *before;
            std::vector<std::string> env;
        } kinds[] = {{"m_bus", "bus", "b_bus", services.Session()},
                     {"m_server", "server", "b_server", services.SoundServer()},
                     {"m_none", "none", "b_none", services.NoDevice()}};
        for (const auto& k : kinds) {
            cases.push_back({k.minimal, minimal, data, 0x123456, 224, 160, "", {}, {}, {}, {}, k.env});
            Case usual{k.vitr32, vitr32, data, wall, 16, 16, keptHome, {}, {}, {}, {}, k.env, k.minimal};
            if (keptHome.empty() || RunOnce(usual, true).seconds < 0) {
                fprintf(stderr, "bench_startup: vitr32 did not start (%s)\n", k.vitr32);
                return 1;
            }
            cases.push_back(usual);
            if (keepsBefore)
                cases.push_back({k.before, before, data, wall, 16, 16, keptBefore, {}, {}, {}, {}, k.env, k.minimal});
        }
        if (keepsBefore)
            RunOnce(cases[2], true);
    } else {
        cases.push_back({"minimal", minimal, data, 0x123456, 224, 160, "", {}, {}, {}, {}});
        cases.push_back({"first", vitr32, data, wall, 16, 16, "", {}, {}, {}, {}});
        if (!keptHome.empty()) {
            Case usual{"usual", vitr32, data, wall, 16, 16, keptHome, {}, {}, {}, {}};
            if (RunOnce(usual, true).seconds > 0)  // leaves the settings of an earlier run
                cases.push_back(usual);
        }
        if (!quietDir.empty())
            cases.push_back({"no_music", vitr32, quietDir.string(), wall, 16, 16, "", {}, {}, {}, {}});
        // The other interfaces, each against the Japanese first start.
        cases.push_back({"english", vitr32, data, wall, 16, 16, "", {}, {}, {}, {}, {"LANGUAGE=en"}, "first"});
        const std::string code = FirstLinguas(linguas);
        const std::filesystem::path mo = std::filesystem::path(vitr32).parent_path() / "../share/locale" /
                                         code / "LC_MESSAGES/vitrel.mo";
        if (code.empty())
            printf("note: %s names no catalogue: no catalogue start\n", linguas.c_str());
        else if (!std::filesystem::is_regular_file(mo))
            printf("note: no compiled catalogue %s: no catalogue start\n", mo.c_str());
        else
            cases.push_back({"catalogue", vitr32, data, wall, 16, 16, "", {}, {}, {}, {}, {"LANG=" + code + ".UTF-8"},
                             "first"});
        // An earlier build, when given, in the same rounds.
        if (keepsBefore) {
            cases.push_back({"b_first", before, data, wall, 16, 16, "", {}, {}, {}, {}});
            Case usual{"b_usual", before, data, wall, 16, 16, keptBefore, {}, {}, {}, {}};
            if (RunOnce(usual, true).seconds > 0)
                cases.push_back(usual);
        }
    }
    // One start of each before measuring: the page cache holds every file afterwards.
    for (const Case& c : cases)
        RunOnce(c);

    for (int round = 0; round < rounds; round++) {
        std::vector<Result> got(cases.size());
        for (size_t k = 0; k < cases.size(); k++) {
            size_t i = (k + round) % cases.size();
            got[i] = RunOnce(cases[i]);
            if (got[i].seconds < 0) {
                fprintf(stderr, "bench_startup: %s showed no first frame within 20 s\n", cases[i].name);
                return 1;
            }
        }
        for (size_t i = 0; i < cases.size(); i++) {
            cases[i].seconds.push_back(got[i].seconds);
            cases[i].rssKb.push_back((double)got[i].rssKb);
            cases[i].cpuSeconds.push_back(got[i].cpuSeconds);
            cases[i].uiCpuSeconds.push_back(got[i].uiCpuSeconds);
            cases[i].uiBlockedSeconds.push_back(got[i].uiBlockedSeconds);
            cases[i].mapsJapaneseFont += got[i].mapsJapaneseFont;
        }
    }

    printf("%d rounds, interleaved, order rotated each round; medians (min..max)\n", rounds);
    printf("%-10s %22s %22s %22s %22s %22s\n", "case", "exec to first frame ms", "RSS at 2 s MB", "CPU by 2 s ms",
           "UI CPU to frame ms", "UI blocked to frame ms");
    for (const Case& c : cases) {
        double tl, th, rl, rh, cl, ch, ul, uh, bl, bh;
        Range(c.seconds, tl, th);
        Range(c.rssKb, rl, rh);
        Range(c.cpuSeconds, cl, ch);
        Range(c.uiCpuSeconds, ul, uh);
        Range(c.uiBlockedSeconds, bl, bh);
        printf("%-10s %7.1f (%5.1f..%5.1f) %7.1f (%5.1f..%5.1f) %7.0f (%5.0f..%5.0f) %7.1f (%5.1f..%5.1f) %7.1f (%5.1f..%5.1f)\n",
               c.name, Median(c.seconds) * 1000, tl * 1000, th * 1000, Median(c.rssKb) / 1024, rl / 1024, rh / 1024,
               Median(c.cpuSeconds) * 1000, cl * 1000, ch * 1000, Median(c.uiCpuSeconds) * 1000, ul * 1000,
               uh * 1000, Median(c.uiBlockedSeconds) * 1000, bl * 1000, bh * 1000);
    }
    printf("median of per-round ratios (min..max), budgets marked:\n");
    using Figure = std::vector<double> Case::*;
    const Figure Time = &Case::seconds, Rss = &Case::rssKb, Cpu = &Case::cpuSeconds,
                 UiCpu = &Case::uiCpuSeconds;
    const struct Row {
        const char* label;
        const char* name;
        Figure figure;
        double atMost;  // the budget; 0: none
    } rows[] = {
        {"first start (fresh settings folder) / minimal", "first", Time, 1.2},
        {"usual start (settings of an earlier run) / minimal", "usual", Time, 1.1},
        {"RSS 2 s after start / minimal", "first", Rss, 1.2},
        {"usual start RSS 2 s after start / minimal", "usual", Rss, 0},
        {"start without a music file / minimal", "no_music", Time, 0},
        {"English start / Japanese first start", "english", Time, 0},
        {"English RSS 2 s after start / Japanese", "english", Rss, 0},
        {"catalogue start / Japanese first start", "catalogue", Time, 1.05},
        {"catalogue RSS 2 s after start / Japanese", "catalogue", Rss, 0},
        {"first start CPU by 2 s / minimal", "first", Cpu, 0},
        {"usual start CPU by 2 s / minimal", "usual", Cpu, 0},
        {"first start UI thread CPU to first frame / minimal", "first", UiCpu, 0},
        {"usual start UI thread CPU to first frame / minimal", "usual", UiCpu, 0},
        {"earlier build: first start / minimal", "b_first", Time, 0},
        {"earlier build: usual start / minimal", "b_usual", Time, 0},
        {"earlier build: first start UI thread CPU / minimal", "b_first", UiCpu, 0},
        {"earlier build: usual start UI thread CPU / minimal", "b_usual", UiCpu, 0},
        {"D-Bus session, a11y and sound server / minimal", "bus", Time, 1.1},
        {"sound server / minimal", "server", Time, 1.1},
        {"no server, no device / minimal", "none", Time, 1.1},
        {"D-Bus session: UI thread CPU to frame / minimal", "bus", UiCpu, 0},
        {"sound server: UI thread CPU to frame / minimal", "server", UiCpu, 0},
        {"no device: UI thread CPU to frame / minimal", "none", UiCpu, 0},
        {"earlier build: D-Bus session / minimal", "b_bus", Time, 0},
        {"earlier build: sound server / minimal", "b_server", Time, 0},
        {"earlier build: no device / minimal", "b_none", Time, 0},
    };
    const auto named = [&](const char* name) -> const Case* {
        for (const Case& c : cases)
            if (!strcmp(c.name, name))
                return &c;
        return nullptr;
    };
    for (const Row& row : rows)
        if (const Case* c = named(row.name))
            if (const Case* m = named(c->against)) {
                const std::vector<double> r = Ratios(c->*row.figure, m->*row.figure);
                double lo, hi;
                Range(r, lo, hi);
                char budget[32] = "";
                if (row.atMost > 0)
                    snprintf(budget, sizeof budget, "at most %.2f: %s", row.atMost,
                             Median(r) <= row.atMost ? "ok" : "OVER");
                printf("  %-52s %5.2f (%4.2f..%4.2f)  %s\n", row.label, Median(r), lo, hi, budget);
            }
    // Blocked time is often near zero for the minimal window: a difference says more than a ratio.
    printf("UI thread blocked up to the first frame, ms beyond the minimal window's (the Japanese first start's for\n"
           "the other languages; median of per-round differences, min..max):\n");
    for (const Case& c : cases) {
        const Case* m = named(c.against);
        if (m == &c || !m || c.uiBlockedSeconds.size() != m->uiBlockedSeconds.size())
            continue;
        std::vector<double> d;
        for (size_t i = 0; i < c.uiBlockedSeconds.size(); i++)
            if (c.uiBlockedSeconds[i] >= 0 && m->uiBlockedSeconds[i] >= 0)
                d.push_back((c.uiBlockedSeconds[i] - m->uiBlockedSeconds[i]) * 1000);
        double lo, hi;
        Range(d, lo, hi);
        printf("  %-10s %+6.1f (%+.1f..%+.1f)\n", c.name, Median(d), lo, hi);
    }
    // Only the Japanese interface loads the Japanese font.
    bool fontsRight = true;
    printf("starts with the Japanese font (IPAGothic) mapped at 2 s:\n");
    for (const Case& c : cases)
        if (c.exe != minimal) {
            const bool japanese = !NamesLanguage(c);
            const int wanted = japanese ? (int)c.seconds.size() : 0;
            printf("  %-10s %d of %zu  %s\n", c.name, c.mapsJapaneseFont, c.seconds.size(),
                   c.mapsJapaneseFont == wanted ? "ok" : japanese ? "MISSING" : "LOADED (wanted none)");
            fontsRight &= c.mapsJapaneseFont == wanted;
        }
    std::error_code ec;
    if (!quietDir.empty())
        std::filesystem::remove_all(quietDir, ec);
    if (!keptHome.empty())
        std::filesystem::remove_all(keptHome, ec);
    if (!before.empty())
        std::filesystem::remove_all(keptBefore, ec);
    return fontsRight ? 0 : 1;
}
