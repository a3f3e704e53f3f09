// Start-up of vitr32 with its music opened against the same program with no audio device:
// the time from launch until the frame window is mapped, and the peak resident memory.
//
//   bench_sound_startup [--rounds N]
// Each start runs on a private Xvfb with a fresh data folder, in the data directory, so the
// default music file is found and opened before the frame is shown.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/xvfb.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Display {
    Xvfb xvfb;
    xcb_connection_t* conn = nullptr;

    Display()
    {
        if (!xvfb.Start())
            return;
        conn = xcb_connect(xvfb.display.c_str(), nullptr);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            conn = nullptr;
            return;
        }
        // Every window mapped at the top level is reported to us.
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn);
    }

    ~Display()
    {
        if (conn)
            xcb_disconnect(conn);
    }

    // Waits for a top-level window to be mapped; false after the timeout.
    bool WaitMapped(int timeoutMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) {
                const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                                    !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
                free(e);
                if (mapped)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{xcb_get_file_descriptor(conn), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        }
    }

    void Drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn))
            free(e);
    }
};

Display& TheDisplay()
{
    static Display display;
    return display;
}

struct Start {
    bool ok = false;
    double seconds = 0;
    double rssMb = 0;
};

// One start of the program with the given audio driver, ended once its frame is shown and
// has settled.
Start Launch(const char* driver)
{
    Start result;
    Display& d = TheDisplay();
    if (!d.conn)
        return result;
    char home[] = "/tmp/vt-bench-sound-XXXXXX";
    if (!mkdtemp(home))
        return result;

    std::vector<std::string> env;
    const auto replaced = [](const std::string& v) {
        for (const char* name : {"DISPLAY=", "VT_HOME=", "SDL_AUDIODRIVER=", "QT_QPA_PLATFORM="})
            if (v.rfind(name, 0) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; e++)
        if (!replaced(*e))
            env.push_back(*e);
    env.push_back("DISPLAY=" + d.xvfb.display);
    env.push_back(std::string("VT_HOME=") + home);
    env.push_back(std::string("SDL_AUDIODRIVER=") + driver);
    env.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    d.Drain();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char exe[] = VT_VITR32;
    char* argv[] = {exe, nullptr};
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(VT_DATA_DIR);
    pid_t pid = -1;
    const auto t0 = Clock::now();
    const int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data());
    std::filesystem::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        result.ok = d.WaitMapped(15000);
        result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        usleep(300 * 1000);
        kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        result.rssMb = usage.ru_maxrss / 1024.0;
    }
    std::filesystem::remove_all(home);
    return result;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Both starts run interleaved, one of each per round, the order swapped every round: with
// music (the dummy driver opens, the mixer and the synthesizer load the tune) and with no
// audio device (the wave test and the music open fail at once). The figures are medians of
// the per-round ratios.
int main(int argc, char** argv)
{
    int rounds = 11;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::max(1, atoi(argv[++i]));
        } else {
            fprintf(stderr, "usage: bench_sound_startup [--rounds N]\n");
            return 2;
        }
    }
    if (!TheDisplay().conn) {
        fprintf(stderr, "bench_sound_startup: Xvfb did not start\n");
        return 1;
    }
    const char* drivers[2] = {"dummy", "no-such-driver"};
    for (const char* d : drivers)
        Launch(d);  // caches and the program's first registry writes
    std::vector<double> seconds[2], rss[2], timeRatio, rssRatio;
    for (int round = 0; round < rounds; round++) {
        Start got[2];
        for (int k = 0; k < 2; k++) {
            const int i = (k + round) % 2;
            got[i] = Launch(drivers[i]);
            if (!got[i].ok) {
                fprintf(stderr, "bench_sound_startup: the frame window did not appear (%s)\n", drivers[i]);
                return 1;
            }
        }
        for (int i = 0; i < 2; i++) {
            seconds[i].push_back(got[i].seconds);
            rss[i].push_back(got[i].rssMb);
        }
        timeRatio.push_back(got[0].seconds / got[1].seconds);
        rssRatio.push_back(got[0].rssMb / got[1].rssMb);
    }
    printf("%d rounds, interleaved; medians\n", rounds);
    printf("with music:      %7.1f ms to the mapped frame, peak RSS %5.1f MB\n", Median(seconds[0]) * 1000,
           Median(rss[0]));
    printf("no audio device: %7.1f ms to the mapped frame, peak RSS %5.1f MB\n", Median(seconds[1]) * 1000,
           Median(rss[1]));
    printf("with music / no audio device: time %.2f, peak RSS %.2f (+%.1f MB)\n", Median(timeRatio),
           Median(rssRatio), Median(rss[0]) - Median(rss[1]));
    return 0;
}
