// The game's start with its audio device searched for in a child process: the device tests
// answer as the device does, no sound library is loaded into the program before its first
// frame, the device opens after it, and nothing is printed.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    std::string out, err;
    int status = -1;
};

Outcome Start(const std::string& driver)
{
    char errFile[] = "/tmp/vt-search-err-XXXXXX";
    const int fd = mkstemp(errFile);
    if (fd >= 0)
        close(fd);
    // A runtime folder, so that Qt has nothing to say either.
    char runtime[] = "/tmp/vt-search-run-XXXXXX";
    if (!mkdtemp(runtime))
        return {};
    const std::string command = "XDG_RUNTIME_DIR=" + std::string(runtime) + " SDL_AUDIODRIVER=" + driver +
                                " " VT_SEARCH_PROGRAM " 2>" + errFile;
    Outcome run;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 512> buf;
        while (fgets(buf.data(), buf.size(), p))
            run.out += buf.data();
        run.status = pclose(p);
    }
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    std::remove(errFile);
    rmdir(runtime);
    return run;
}

const std::string kLibs = VT_SDL2_SONAME " " VT_SDL2_MIXER_SONAME " " VT_FLUIDSYNTH_SONAME;

struct Case {
    const char* name;
    const char* driver;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DeviceSearch : public testing::TestWithParam<Case> {};

TEST_P(DeviceSearch, TheTestsAnswerBeforeAnySoundLibraryIsLoadedAndTheDeviceOpensAfterTheFrame)
{
    const Outcome run = Start(GetParam().driver);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    EXPECT_EQ(run.out, GetParam().expected);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DeviceSearch,
    testing::Values(Case{"a_device", "dummy",
                         "before the tests: none\n"
                         "wave: true\n"
                         "music: true\n"
                         "at the frame: none\n"
                         "after the frame: " + kLibs + "\n"
                         "open: yes\n"
                         "effect: plays\n"
                         "child: waited for\n"},
                    Case{"no_device", "no-such-driver",
                         "before the tests: none\n"
                         "wave: \n"
                         "music: \n"
                         "at the frame: none\n"
                         "after the frame: none\n"
                         "open: no\n"
                         "effect: silent\n"
                         "child: waited for\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
