// Whether SDL will find a device, told without loading it: from SDL_AUDIODRIVER and the
// servers' sockets in a runtime folder of the test's own, where a socket listens or not.
// Cases that would look at the machine's sound cards are left out: they differ by machine.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mm/internal.h"
#include "tests/support/unixsocket.h"

namespace {

using vt::mm::DeviceLook;

// Stale is a path that exists with nobody listening: a connection to it is refused, which a check
// for the file alone would miss.
enum class Socket { None, Listening, Stale };

// One row is the whole environment of a lookup. A null string leaves its variable unset, because
// SetUp has removed it beforehand.
struct Case {
    const char* name;
    const char* driver;  // SDL_AUDIODRIVER; null: unset
    Socket pulse = Socket::None;
    Socket pipewire = Socket::None;
    const char* pulseServer = nullptr;  // PULSE_SERVER
    const char* audioDev = nullptr;     // AUDIODEV
    DeviceLook expected = DeviceLook::No;
};

// The framework finds this overload through the argument's type and prints the row's name in place
// of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LookForDevice : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vt-look-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        runtime_ = tmpl;
        ASSERT_EQ(mkdir((runtime_ + "/pulse").c_str(), 0700), 0);
        // These variables could steer the lookup, so the session's own values are put aside.
        // XDG_RUNTIME_DIR is then set to the empty folder of this test.
        for (const char* name : {"XDG_RUNTIME_DIR", "SDL_AUDIODRIVER", "PULSE_SERVER", "PULSE_RUNTIME_PATH",
                                 "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE", "AUDIODEV"}) {
            const char* v = std::getenv(name);
            // The value is copied, since a later setenv may invalidate what getenv returned. No
            // value means unset, which differs from empty, so TearDown can restore either state.
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(name);
        }
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override
    {
        // The listening sockets stay open until the lookup is over; closing one earlier would make
        // it a stale one.
        for (int fd : sockets_)
            close(fd);
        for (const auto& [name, value] : saved_)
            value ? (void)setenv(name, value->c_str(), 1) : (void)unsetenv(name);
        // With an error code the removal does not throw, so a leftover folder cannot fail the
        // test.
        std::error_code ec;
        std::filesystem::remove_all(runtime_, ec);
    }
    // A server's socket: listening (never accepting: the backlog holds the connection), or
    // left behind by a server that has gone.
    void Place(const std::string& path, Socket kind)
    {
        if (kind == Socket::None)
            return;
        const int fd = vt::testing::BoundSocket(path);
        ASSERT_GE(fd, 0) << path;
        if (kind == Socket::Listening) {
            ASSERT_EQ(listen(fd, 4), 0);
            sockets_.push_back(fd);
        } else {
            // Closing the descriptor leaves the socket's file in the folder, just as a server that
            // ended without cleaning up does.
            close(fd);
        }
    }

    std::string runtime_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    std::vector<int> sockets_;
};

TEST_P(LookForDevice, AnswersAsSdlWouldFindIt)
{
    const Case& c = GetParam();
    // This socket lies outside the test's runtime folder, so the fixture cannot hide it and the
    // rows that expect no server would depend on the machine.
    if (access("/run/pulse/native", F_OK) == 0)
        GTEST_SKIP() << "a system-wide sound server runs on this machine";
    // These are the servers' default socket names below XDG_RUNTIME_DIR.
    Place(runtime_ + "/pulse/native", c.pulse);
    Place(runtime_ + "/pipewire-0", c.pipewire);
    if (c.driver)
        setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.pulseServer)
        setenv("PULSE_SERVER", c.pulseServer, 1);
    if (c.audioDev)
        setenv("AUDIODEV", c.audioDev, 1);
    EXPECT_EQ(vt::mm::LookForDevice(), c.expected);
}

// A driver list is tried from the left: "pulseaudio,dummy" without a server goes on to dummy and
// gives Yes. Unsure is for what the sockets cannot tell, such as a server reached over TCP, a
// named ALSA device or a driver that is not looked into, and it holds even with dummy after it.
// The function at the end makes the row's name part of the test's name, so names keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Drivers, LookForDevice,
    testing::Values(
        Case{"dummy", "dummy", Socket::None, Socket::None, nullptr, nullptr, DeviceLook::Yes},
        Case{"disk_in_capitals", "Disk", Socket::None, Socket::None, nullptr, nullptr, DeviceLook::Yes},
        Case{"unknown_name_passed_over", "no-such-driver,dummy", Socket::None, Socket::None, nullptr, nullptr,
             DeviceLook::Yes},
        Case{"unknown_name_alone", "no-such-driver", Socket::None, Socket::None, nullptr, nullptr, DeviceLook::No},
        Case{"pulse_server", "pulseaudio", Socket::Listening, Socket::None, nullptr, nullptr, DeviceLook::Yes},
        Case{"pulse_by_its_old_name", "pulse", Socket::Listening, Socket::None, nullptr, nullptr, DeviceLook::Yes},
        Case{"no_pulse_server", "pulseaudio", Socket::None, Socket::None, nullptr, nullptr, DeviceLook::No},
        Case{"pulse_server_gone", "pulseaudio", Socket::Stale, Socket::None, nullptr, nullptr, DeviceLook::No},
        Case{"no_pulse_server_then_dummy", "pulseaudio,dummy", Socket::None, Socket::None, nullptr, nullptr,
             DeviceLook::Yes},
        Case{"pulse_server_elsewhere", "pulseaudio", Socket::None, Socket::None, "tcp:sound.example:4713", nullptr,
             DeviceLook::Unsure},
        Case{"pipewire_server", "pipewire", Socket::None, Socket::Listening, nullptr, nullptr, DeviceLook::Yes},
        Case{"no_pipewire_server", "pipewire", Socket::Listening, Socket::None, nullptr, nullptr, DeviceLook::No},
        Case{"alsa_device_named", "alsa", Socket::None, Socket::None, nullptr, "hw:9,0", DeviceLook::Unsure},
        Case{"a_driver_not_looked_into", "sndio,dummy", Socket::None, Socket::None, nullptr, nullptr,
             DeviceLook::Unsure},
        Case{"sdls_own_order_pulse_first", nullptr, Socket::Listening, Socket::None, nullptr, nullptr,
             DeviceLook::Yes}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
