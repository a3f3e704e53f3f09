// The processor time of a pointer move that changes nothing on screen: vitr32 in a game, the
// pointer going back and forth inside one cell of the field, beside the minimal Qt window
// with the pointer going back and forth inside its area. The X server is told to move the
// pointer every 2 ms, so that every move reaches the program as an event of its own; the
// figure is the process's processor time over the moves (all threads but the audio
// device's), per move.
//
// The cases run interleaved, one of each per round, the order rotated every round; the
// ratio is the median of the per-round ratios.
//
//   bench_pointer [--rounds N] [--moves M]     (VT_BENCH_VITR32, VT_BENCH_MINIMAL, VT_BENCH_DATA)
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/startup/harness.h"

namespace {

Server server;

// Nanoseconds of processor time of the process's threads, but for the audio device's (the
// music of the game plays on while the pointer moves; its cost is a figure of its own).
long long CpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long sum = 0;
    DIR* d = opendir(tasks.c_str());
    if (!d)
        return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::string comm;
        std::getline(std::ifstream(tasks + "/" + e->d_name + "/comm"), comm);
        if (comm.rfind("SDLAudio", 0) == 0)
            continue;
        std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
        long long ns = 0;
        if (f >> ns)
            sum += ns;
    }
    closedir(d);
    return sum;
}

struct Case {
    const char* name;
    std::string exe, cwd;
    bool game;                     // start a game (F2) before moving
    std::vector<double> usPerMove;
};

void Key(Window w, const char* key)
{
    const std::string cmd = "xdotool key --window " + std::to_string(w) + " " + key;
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "bench_pointer: xdotool failed\n");
}

// One start of the program, the moves, and the end; -1 if the window did not come.
double RunOnce(const Case& c, int moves)
{
    char home[] = "/tmp/vt-bench-pointer-XXXXXX";
    if (!mkdtemp(home))
        return -1;
    const pid_t pid = Launch(c.exe, c.cwd, home);
    Window w = 0;
    for (int i = 0; i < 2000 && !w; i++) {
        w = FindWindowOf(server.dpy, pid);
        usleep(5000);
    }
    double result = -1;
    XWindowAttributes a;
    if (w && XGetWindowAttributes(server.dpy, w, &a)) {
        usleep(800 * 1000);
        if (c.game) {
            Key(w, "F2");
            usleep(1500 * 1000);  // the first stage fills
        }
        // The centre of the cell eight across and six up from the bottom-left corner of the
        // window (the field's cells are 32 pixels, its wall the outer ring).
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(server.dpy, w, DefaultRootWindow(server.dpy), 7 * 32 + 16,
                              a.height - 1 - (5 * 32 + 16), &x, &y, &child);
        XWarpPointer(server.dpy, None, DefaultRootWindow(server.dpy), 0, 0, 0, 0, x, y);
        XSync(server.dpy, False);
        usleep(300 * 1000);
        const long long before = CpuNs(pid);
        for (int i = 0; i < moves; i++) {
            const int d = i % 2 ? 4 : -4;
            XWarpPointer(server.dpy, None, DefaultRootWindow(server.dpy), 0, 0, 0, 0, x + d, y + d);
            XFlush(server.dpy);
            usleep(2000);
        }
        XSync(server.dpy, False);
        usleep(300 * 1000);
        const long long after = CpuNs(pid);
        if (before >= 0 && after >= before)
            result = (after - before) / 1000.0 / moves;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5, moves = 1500;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, atoi(argv[++i]));
        else if (!strcmp(argv[i], "--moves") && i + 1 < argc)
            moves = std::max(10, atoi(argv[++i]));
        else {
            fprintf(stderr, "usage: bench_pointer [--rounds N] [--moves M]\n");
            return 2;
        }
    }
    const std::string data = Env("VT_BENCH_DATA", VT_DEFAULT_DATA);
    std::vector<Case> cases = {
        {"minimal", Env("VT_BENCH_MINIMAL", VT_DEFAULT_MINIMAL), data, false, {}},
        {"vitr32", Env("VT_BENCH_VITR32", VT_DEFAULT_VITR32), data, true, {}},
    };
    if (!server.Start()) {
        fprintf(stderr, "bench_pointer: needs Xvfb\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    for (int round = 0; round < rounds; round++)
        for (size_t k = 0; k < cases.size(); k++) {
            Case& c = cases[(k + round) % cases.size()];
            const double us = RunOnce(c, moves);
            if (us < 0) {
                fprintf(stderr, "bench_pointer: %s showed no window\n", c.name);
                return 1;
            }
            c.usPerMove.push_back(us);
        }
    printf("%d rounds of %d moves 2 ms apart, interleaved; processor time per move, audio threads left out\n",
           rounds, moves);
    for (const Case& c : cases)
        printf("%-8s %7.1f us (%5.1f..%5.1f)\n", c.name, Median(c.usPerMove),
               *std::min_element(c.usPerMove.begin(), c.usPerMove.end()),
               *std::max_element(c.usPerMove.begin(), c.usPerMove.end()));
    std::vector<double> ratios;
    for (int r = 0; r < rounds; r++)
        ratios.push_back(cases[1].usPerMove[r] / cases[0].usPerMove[r]);
    printf("vitr32 in a game / minimal window: %.2f (%.2f..%.2f)\n", Median(ratios),
           *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
