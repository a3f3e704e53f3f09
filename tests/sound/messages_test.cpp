// The libraries' messages through one handler: the first of each library and kind once under
// the program's name, later ones of that kind dropped, and none at all while a library's
// messages are expected, whichever thread says them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/messages.h"
#include "tests/support/stderr.h"

namespace {

using vt::testing::Stderr;

TEST(LibraryMessages, EachKindOnceUnderTheProgramsName)
{
    const std::string said = Stderr([] {
        vt::LibraryMessage("LibA", "error", "first error\n");
        vt::LibraryMessage("LibA", "error", "second error");
        vt::LibraryMessage("LibA", "warning", "a warning");
        vt::LibraryMessage("LibB", "error", "another library");
    });
    const std::string program = program_invocation_short_name;
    const std::string tail = " (further messages of this kind are not shown)\n";
    EXPECT_EQ(said, program + ": LibA: first error" + tail + program + ": LibA: a warning" + tail +
                        program + ": LibB: another library" + tail);
}

TEST(LibraryMessages, NoneWhileExpectedFromAnyThread)
{
    const std::string said = Stderr([] {
        {
            vt::ExpectedLibraryMessages searching("LibC");
            vt::LibraryMessage("LibC", "error", "on this thread");
            std::thread([] { vt::LibraryMessage("LibC", "error", "on another"); }).join();
            vt::LibraryMessage("LibD", "error", "another library speaks");
        }
        // Afterwards the kind was never said, so its first message shows.
        vt::LibraryMessage("LibC", "error", "after the search");
    });
    EXPECT_EQ(said.find("on this thread"), std::string::npos) << said;
    EXPECT_EQ(said.find("on another"), std::string::npos) << said;
    EXPECT_NE(said.find("another library speaks"), std::string::npos) << said;
    EXPECT_NE(said.find("LibC: after the search"), std::string::npos) << said;
}

}  // namespace
