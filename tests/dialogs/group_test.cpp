// The thousands separator as the About box reads it: from WIN.INI in the data folder,
// through the kernel's GetProfileStringA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs/dialogs.h"

namespace {

// Runs GroupThousands against a real WIN.INI in a temporary folder that VT_HOME points to. SetUp
// makes the folder empty, a test writes the profile text it needs, and Group then returns the
// digits as grouped with that profile.
class WinIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run at the same time out of each other's
        // folder.
        home = std::filesystem::temp_directory_path() /
               ("vt-group-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("VT_HOME", home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    // Binary mode keeps the line ends as given, and the temporary stream closes the file before
    // the next statement reads it.
    void Write(const std::string& text) { std::ofstream(home / "WIN.INI", std::ios::binary) << text; }
    std::string Group(const std::string& digits)
    {
        char text[GROUPED_MAX] = {};
        digits.copy(text, digits.size());
        return std::string(text, GroupThousands(text, (int)digits.size()));
    }
    std::filesystem::path home;
};

TEST_F(WinIni, MissingFileOrEntryGivesComma)
{
    EXPECT_EQ(Group("1048576"), "1,048,576");
    Write("[intl]\r\nsDecimal=.\r\n");
    EXPECT_EQ(Group("65536"), "65,536");
    EXPECT_EQ(Group("999"), "999");
}

TEST_F(WinIni, FullStopFromTheProfile)
{
    Write("[windows]\r\nBeep=yes\r\n[intl]\r\nsThousand=.\r\n");
    EXPECT_EQ(Group("65536"), "65.536");
    EXPECT_EQ(Group("12345678"), "12.345.678");
    EXPECT_EQ(Group("1000"), "1.000");
}

TEST_F(WinIni, EmptyEntryInsertsNothing)
{
    Write("[intl]\nsThousand=\n");
    EXPECT_EQ(Group("1048576"), "1048576");
}

TEST_F(WinIni, OnlyTheFirstByteOfALongerSeparator)
{
    // Section and key are matched without regard to case.
    Write("[INTL]\nSTHOUSAND=' \n");
    EXPECT_EQ(Group("16777216"), "16'777'216");
}

}  // namespace
