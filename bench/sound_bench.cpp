// The sound's running cost in the real vitr32 under Xvfb: CPU ticks (from /proc/PID/stat)
// over 10 s at the idle screen and mid-game, with the music on and off, beside the same
// program with no audio device; the resident memory a game start adds with its music
// against one without; and how often the soundfont is opened (strace) up to 7 s of music.
// The cases run interleaved, round by round, their order rotated each round.
//
//   bench_sound [rounds]        (VT_BENCH_VITR32: the program; VT_BENCH_BEFORE: a second
//                                build of it, measured interleaved beside the first)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// After the window shows, and after F2: the start's own work is over, the start effect has
// ended (and the device has had its few seconds of quiet before it pauses), the music sounds.
constexpr int kIdleSettleS = 7;
constexpr int kGameSettleS = 7;
constexpr int kMeasureS = 10;

std::string Env(const char* name, const char* def)
{
    const char* v = std::getenv(name);
    return v && *v ? v : def;
}

// Runs a command line through the shell and returns its standard output.
std::string Shell(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& cwd, int outFd = -1)
{
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string here = std::filesystem::current_path();
    if (!cwd.empty())
        std::filesystem::current_path(cwd);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    std::filesystem::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One Xvfb for the run, on the display it chooses.
struct Server {
    pid_t pid = -1;
    std::string display;
    Server()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> env(environ, environ + [] {
            int n = 0;
            while (environ[n])
                n++;
            return n;
        }());
        pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset"},
                    env, "", fds[1]);
        close(fds[1]);
        char buf[32] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n > 0)
            display = ":" + std::string(buf, buf + std::strcspn(buf, "\n"));
    }
    ~Server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> f; i++) {
        if (i == 14)
            utime = std::stol(f);
        if (i == 15) {
            stime = std::stol(f);
            break;
        }
    }
    return utime + stime;
}

double RssMb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

struct Case {
    std::string name;
    std::string exe;
    bool device;   // an audio device (SDL's dummy driver) or none
    bool music;    // the music switch
    bool strace;   // counts the soundfont's opens instead of timing
};

struct Figures {
    long idleTicks = -1, gameTicks = -1;
    double rssBeforeGame = 0, rssAfterGame = 0;
    int fontOpens = -1;
};

// The pid of the program itself when it runs under strace.
pid_t ProgramPid(pid_t launched, const std::string& exe)
{
    for (int i = 0; i < 100; i++) {
        const std::string out = Shell("pgrep -P " + std::to_string(launched) + " -f '^" + exe + "'");
        if (!out.empty())
            return static_cast<pid_t>(std::stol(out));
        usleep(50 * 1000);
    }
    return -1;
}

Figures Run(const Server& x, const Case& c, const std::string& vtreg, const std::string& data,
            const std::string& font)
{
    Figures f;
    char home[] = "/tmp/vt-bench-sound-XXXXXX";
    if (!mkdtemp(home))
        return f;
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) && v.rfind("VT_HOME=", 0) && v.rfind("SDL_AUDIODRIVER=", 0) &&
            v.rfind("QT_QPA_PLATFORM", 0))
            env.push_back(v);
    }
    env.push_back("DISPLAY=" + x.display);
    env.push_back(std::string("VT_HOME=") + home);
    env.push_back(std::string("SDL_AUDIODRIVER=") + (c.device ? "dummy" : "no-such-driver"));
    env.push_back("QT_QPA_PLATFORM=xcb");
    const std::string prefix = "DISPLAY=" + x.display + " VT_HOME=" + home + " ";
    if (!c.music) {
        // The settings of an earlier run (their version) with the music switched off.
        const std::string add = prefix + "'" + vtreg + "' add 'HKCU\\Software\\Corvane\\Vitrel\\";
        Shell(add + "System' /v Version /t REG_DWORD /d 100");
        Shell(add + "Option' /v MidiSound /t REG_DWORD /d 0");
    }
    const std::string trace = std::string(home) + "/trace";
    std::vector<std::string> args = {c.exe};
    if (c.strace)
        args = {"strace", "-f", "-e", "trace=openat", "-o", trace, c.exe};
    const pid_t launched = Spawn(args, env, data);
    const pid_t pid = c.strace ? ProgramPid(launched, c.exe) : launched;
    const std::string wid = pid > 0 ? Shell(prefix + "timeout 20 xdotool search --sync --onlyvisible --pid " +
                                            std::to_string(pid) + " --name '^Vitrel' | head -1")
                                    : "";
    if (!wid.empty()) {
        const std::string w = wid.substr(0, wid.find('\n'));
        sleep(kIdleSettleS);
        if (!c.strace) {
            const long t0 = CpuTicks(pid);
            sleep(kMeasureS);
            f.idleTicks = CpuTicks(pid) - t0;
        }
        f.rssBeforeGame = RssMb(pid);
        Shell(prefix + "xdotool windowfocus --sync " + w + " key --clearmodifiers F2");
        sleep(kGameSettleS);
        f.rssAfterGame = RssMb(pid);
        if (!c.strace) {
            const long t0 = CpuTicks(pid);
            sleep(kMeasureS);
            f.gameTicks = CpuTicks(pid) - t0;
        }
    }
    if (launched > 0) {
        kill(pid > 0 ? pid : launched, SIGTERM);
        waitpid(launched, nullptr, 0);
    }
    if (c.strace) {
        std::ifstream in(trace);
        f.fontOpens = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find(font) != std::string::npos && line.find("openat(") != std::string::npos)
                f.fontOpens++;
    }
    std::filesystem::remove_all(home);
    return f;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string exe = Env("VT_BENCH_VITR32", VT_DEFAULT_VITR32);
    const std::string before = Env("VT_BENCH_BEFORE", "");
    const std::string vtreg = Env("VT_BENCH_VTREG", VT_DEFAULT_VTREG);
    const std::string data = Env("VT_BENCH_DATA", VT_DEFAULT_DATA);
    const std::string font = VT_DEFAULT_SOUNDFONT;
    Server x;
    if (x.display.empty()) {
        std::fprintf(stderr, "bench_sound: Xvfb did not start\n");
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> programs = {{"", exe}};
    if (!before.empty())
        programs.insert(programs.begin(), {"before ", before});
    std::vector<Case> cases;
    for (const auto& [label, path] : programs) {
        cases.push_back({label + "music on", path, true, true, false});
        cases.push_back({label + "music off", path, true, false, false});
        cases.push_back({label + "no audio device", path, false, true, false});
    }
    std::map<std::string, std::vector<Figures>> results;
    for (int r = 0; r < rounds; r++) {
        for (size_t i = 0; i < cases.size(); i++) {
            const Case& c = cases[(i + r) % cases.size()];
            results[c.name].push_back(Run(x, c, vtreg, data, font));
            std::fprintf(stderr, "round %d: %s done\n", r + 1, c.name.c_str());
        }
    }
    std::printf("CPU ticks (1/100 s) over %d s, medians of %d rounds; RSS added by F2 in MB\n", kMeasureS,
                rounds);
    std::printf("%-26s %10s %10s %12s\n", "case", "idle", "mid-game", "RSS by F2");
    for (const Case& c : cases) {
        std::vector<double> idle, game, rss;
        int failed = 0;
        for (const Figures& f : results[c.name]) {
            if (f.idleTicks < 0 || f.gameTicks < 0) {
                failed++;  // the window never showed: no figures from this run
                continue;
            }
            idle.push_back(f.idleTicks);
            game.push_back(f.gameTicks);
            rss.push_back(f.rssAfterGame - f.rssBeforeGame);
        }
        std::printf("%-26s %10.1f %10.1f %12.1f%s\n", c.name.c_str(), Median(idle), Median(game), Median(rss),
                    failed ? (" (" + std::to_string(failed) + " runs failed)").c_str() : "");
    }
    for (const auto& [label, path] : programs) {
        const Figures f = Run(x, {label + "strace", path, true, true, true}, vtreg, data, font);
        std::printf("%ssoundfont opens up to 7 s of music: %d (%s)\n", label.c_str(), f.fontOpens, font.c_str());
    }
    return 0;
}
