// Start-up of vitr32, from exec to its first painted frame, and its peak resident memory,
// beside a minimal Qt window with a menu bar, each started afresh on one Xvfb.
//
//   bench_startup [benchmark flags]     (VT_BENCH_VITR32, VT_BENCH_MINIMAL, VT_BENCH_DATA)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name, const char* def)
{
    const char* v = getenv(name);
    return v && *v ? v : def;
}

// One Xvfb for the whole run, on a display it picks itself.
struct Server {
    pid_t pid = 0;
    std::string display;
    Display* dpy = nullptr;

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
                   "tcp", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0)
            return false;
        display = ":" + std::string(buf, strcspn(buf, "\n"));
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
Server server;

// The mapped top-level window of a process, found by its _NET_WM_PID.
Window FindWindow(pid_t pid)
{
    Display* d = server.dpy;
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

// The colour of one pixel of a window, counted from its bottom-left corner; -1 if it
// cannot be read yet.
long PixelFromBottom(Window w, int x, int yUp)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(server.dpy, w, &a) || a.height <= yUp)
        return -1;
    XImage* img = XGetImage(server.dpy, w, x, a.height - 1 - yUp, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return -1;
    long p = (long)(XGetPixel(img, 0, 0) & 0xFFFFFF);
    XDestroyImage(img);
    return p;
}

long PeakRssKb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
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

struct Result {
    double seconds;
    long rssKb;
};

// Starts the program, waits until the wanted colour shows at the probe point, and keeps it
// running a second longer to let its memory settle before reading the peak.
// With no settings folder given, each run starts afresh (a first start, which writes every
// setting); with one, the run finds the settings a previous run left (the usual start).
Result RunOnce(const std::string& exe, const std::string& cwd, long colour, int probeX, int probeUp,
               const std::string& settings = "")
{
    char fresh[] = "/tmp/vt-bench-XXXXXX";
    if (settings.empty() && !mkdtemp(fresh))
        return {-1, -1};
    const std::string home = settings.empty() ? fresh : settings;
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()))
            _exit(127);
        setenv("VT_HOME", home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    Result r{-1, -1};
    auto deadline = t0 + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        Window w = FindWindow(pid);
        if (w && PixelFromBottom(w, probeX, probeUp) == colour) {
            r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            break;
        }
        usleep(1000);
    }
    usleep(1000000);
    r.rssKb = PeakRssKb(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (settings.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return r;
}

std::map<std::string, std::vector<double>> times;

void Measure(benchmark::State& state, const std::string& name, const std::string& exe, const std::string& cwd,
             long colour, int probeX, int probeUp, const std::string& settings = "")
{
    long rss = 0;
    for (auto _ : state) {
        Result r = RunOnce(exe, cwd, colour, probeX, probeUp, settings);
        if (r.seconds < 0) {
            state.SkipWithError("no first frame within 20 s");
            return;
        }
        state.SetIterationTime(r.seconds);
        times[name].push_back(r.seconds);
        rss = std::max(rss, r.rssKb);
    }
    state.counters["peak_rss_MB"] = rss / 1024.0;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string vitr32 = Env("VT_BENCH_VITR32", VT_DEFAULT_VITR32);
    std::string minimal = Env("VT_BENCH_MINIMAL", VT_DEFAULT_MINIMAL);
    std::string data = Env("VT_BENCH_DATA", VT_DEFAULT_DATA);
    if (vitr32.empty() || minimal.empty() || !server.Start()) {
        fprintf(stderr, "bench_startup: needs VT_BENCH_VITR32, VT_BENCH_MINIMAL and Xvfb\n");
        return 1;
    }
    long wall = WallColour(data + "/BLOCK.BMP");
    // vitr32: the centre of the bottom-left wall tile of the field. Minimal: its area.
    benchmark::RegisterBenchmark("startup/minimal_qt_window", [&](benchmark::State& s) {
        Measure(s, "minimal", minimal, data, 0x123456, 224, 160);
    })->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/vitr32", [&](benchmark::State& s) {
        Measure(s, "vitr32", vitr32, data, wall, 16, 16);
    })->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
    // The usual start: the settings of an earlier run are there to be read.
    char kept[] = "/tmp/vt-bench-home-XXXXXX";
    std::string keptHome = mkdtemp(kept) ? kept : "";
    if (!keptHome.empty() && RunOnce(vitr32, data, wall, 16, 16, keptHome).seconds > 0)
        benchmark::RegisterBenchmark("startup/vitr32_with_settings", [&](benchmark::State& s) {
            Measure(s, "settled", vitr32, data, wall, 16, 16, keptHome);
        })->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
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
    if (!quietDir.empty())
        benchmark::RegisterBenchmark("startup/vitr32_without_music_file", [&](benchmark::State& s) {
            Measure(s, "quiet", vitr32, quietDir, wall, 16, 16);
        })->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double m = Median(times["minimal"]), v = Median(times["vitr32"]);
    if (m > 0 && v > 0)
        printf("median start-up: vitr32 %.1f ms, minimal window %.1f ms, ratio %.2f (target <= 1.5)\n", v * 1000,
               m * 1000, v / m);
    double k = Median(times["settled"]);
    if (m > 0 && k > 0)
        printf("median start-up with the settings of an earlier run: %.1f ms, ratio %.2f (target <= 1.5)\n",
               k * 1000, k / m);
    double q = Median(times["quiet"]);
    if (m > 0 && q > 0)
        printf("median start-up without a music file: %.1f ms, ratio %.2f\n", q * 1000, q / m);
    std::error_code ec;
    if (!quietDir.empty())
        std::filesystem::remove_all(quietDir, ec);
    if (!keptHome.empty())
        std::filesystem::remove_all(keptHome, ec);
    return 0;
}
