// The game's start: the device tests answer as the device will, no sound library is loaded
// into the program before its first frame, the device opens after it (or fails to, where a
// server that seemed to be there turns the program away), and nothing is printed.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/unixsocket.h"

namespace {

struct Outcome {
    std::string out, err;
    int status = -1;
};

// A sound server's socket in runtime that takes each connection and closes it at once, as a
// server that turns its clients away.
class TurnsAway {
public:
    explicit TurnsAway(const std::string& runtime)
    {
        mkdir((runtime + "/pulse").c_str(), 0700);
        fd_ = vt::testing::BoundSocket(runtime + "/pulse/native");
        if (fd_ < 0 || listen(fd_, 8) != 0)
            return;
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 20) > 0) {
                    const int client = accept(fd_, nullptr, nullptr);
                    if (client >= 0)
                        close(client);
                }
            }
        });
    }
    ~TurnsAway()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

enum class Server { None, TurnsAway };

Outcome Start(const std::string& driver, Server server)
{
    char errFile[] = "/tmp/vt-start-err-XXXXXX";
    const int fd = mkstemp(errFile);
    if (fd >= 0)
        close(fd);
    // A runtime folder, so that Qt has nothing to say either.
    char runtime[] = "/tmp/vt-start-run-XXXXXX";
    if (!mkdtemp(runtime))
        return {};
    Outcome run;
    {
        std::optional<TurnsAway> turnsAway;
        if (server == Server::TurnsAway)
            turnsAway.emplace(runtime);
        const std::string command = "XDG_RUNTIME_DIR=" + std::string(runtime) + " SDL_AUDIODRIVER=" + driver +
                                    " " VT_START_PROGRAM " 2>" + errFile;
        if (FILE* p = popen(command.c_str(), "r")) {
            std::array<char, 512> buf;
            while (fgets(buf.data(), buf.size(), p))
                run.out += buf.data();
            run.status = pclose(p);
        }
    }
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    std::remove(errFile);
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return run;
}

const std::string kLibs = VT_SDL2_SONAME " " VT_SDL2_MIXER_SONAME " " VT_FLUIDSYNTH_SONAME;

// Told at once that there is none: no library is ever loaded.
const std::string kNoDevice =
    "before the tests: none\n"
    "wave: \n"
    "music: \n"
    "at the frame: none\n"
    "after the frame: none\n"
    "open: no\n"
    "effect: silent\n"
    "children: none\n";

struct Case {
    const char* name;
    const char* driver;
    Server server;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GameStart : public testing::TestWithParam<Case> {};

TEST_P(GameStart, TheTestsAnswerBeforeAnySoundLibraryIsLoadedAndTheDeviceOpensAfterTheFrame)
{
    const Outcome run = Start(GetParam().driver, GetParam().server);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    EXPECT_EQ(run.out, GetParam().expected);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, GameStart,
    testing::Values(Case{"a_device", "dummy", Server::None,
                         "before the tests: none\n"
                         "wave: true\n"
                         "music: true\n"
                         "at the frame: none\n"
                         "after the frame: " + kLibs + "\n"
                         "open: yes\n"
                         "effect: plays\n"
                         "children: none\n"},
                    Case{"no_device", "no-such-driver", Server::None, kNoDevice},
                    Case{"no_server", "pulseaudio", Server::None, kNoDevice},
                    // Promised, then not opened: the device counts as lost, and each sound
                    // tries it again.
                    Case{"a_server_that_turns_the_program_away", "pulseaudio", Server::TurnsAway,
                         "before the tests: none\n"
                         "wave: true\n"
                         "music: true\n"
                         "at the frame: none\n"
                         "after the frame: " + kLibs + "\n"
                         "open: no\n"
                         "effect: silent\n"
                         "children: none\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
