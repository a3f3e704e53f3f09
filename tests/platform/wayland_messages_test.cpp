// libwayland-client's own messages go through the libraries' one handler: each kind once
// under the program's name instead of its plain lines on stderr, none while expected. The
// library is the system's, driven through its connect call with no runtime folder, where it
// says why it cannot find a socket.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/messages.h"
#include "tests/support/stderr.h"

namespace {

using vt::testing::Stderr;

class WaylandMessages : public testing::Test {
protected:
    void SetUp() override
    {
        vt::RouteLibraryMessages("vt-probe");
        unsetenv("XDG_RUNTIME_DIR");
        wayland_ = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(wayland_, nullptr) << "Qt's Wayland plugin brings libwayland-client";
        connect_ = reinterpret_cast<ConnectFn>(dlsym(wayland_, "wl_display_connect"));
        ASSERT_NE(connect_, nullptr);
    }
    void TearDown() override
    {
        if (wayland_)
            dlclose(wayland_);
    }
    // A display by this name cannot be reached: without a runtime folder a relative name
    // has no socket, and a name too long for a socket address none at all.
    void Connect(const std::string& name) const
    {
        setenv("WAYLAND_DISPLAY", name.c_str(), 1);
        EXPECT_EQ(connect_(nullptr), nullptr);
    }

    using ConnectFn = void* (*)(const char*);
    void* wayland_ = nullptr;
    ConnectFn connect_ = nullptr;
};

TEST_F(WaylandMessages, EachKindOnceUnderTheProgramsNameAndNoneWhileExpected)
{
    const std::string tail = " (further messages of this kind are not shown)\n";
    EXPECT_EQ(Stderr([this] {
                  Connect("vt-no-such-wayland");
                  Connect("vt-no-such-wayland-either");
              }),
              "vt-probe: wayland: error: XDG_RUNTIME_DIR is invalid or not set in the environment." +
                  tail);

    const std::string tooLong = "/" + std::string(200, 'w');
    EXPECT_EQ(Stderr([&] {
                  vt::ExpectedLibraryMessages searching("wayland");
                  Connect(tooLong);
              }),
              "");
    // Expected messages were never said: the kind's first one afterwards shows.
    const std::string after = Stderr([&] { Connect(tooLong); });
    EXPECT_EQ(after.rfind("vt-probe: wayland: error: socket path \"/www", 0), 0u) << after;
    EXPECT_EQ(after.find('\n'), after.size() - 1) << after;
}

}  // namespace
