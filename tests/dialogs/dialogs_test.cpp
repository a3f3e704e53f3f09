// How to play, tips and the About box: the memory figures, their grouping, the buttons.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "dialogs/dialogs.h"
#include "state/appstate.h"
#include "tests/shell/fakewin.h"

namespace {

// Calls GroupThousands and the two dialog procedures directly, with no real window. Inputs are set
// on the shared fake window layer (separator, memory sizes, mode flags), and results are read back
// from its item texts and its log of calls. Each test body or loop pass starts with ResetApp and
// sets the fake afterwards, so that one case does not lean on another. VT_BUILD16 selects which
// set of About tests is compiled; the grouping and button tests run in both builds.
struct GroupCase {
    const char* digits;
    const char* sep;  // nullptr: the profile has no sThousand entry
    const char* expected;
};
// Test names come from the case, not from its bytes.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.digits; }

class Group : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Group, InsertsTheProfileSeparatorInThrees)
{
    const GroupCase& c = GetParam();
    ResetApp();
    fake.sThousand = c.sep;
    // Grouping happens in place, so the buffer needs room for the separators too: the 20 digits of
    // the largest 64-bit value grow to 26 characters. Only the returned length tells where the
    // result ends.
    char text[GROUPED_MAX] = {};
    std::string digits = c.digits;
    digits.copy(text, digits.size());
    int n = GroupThousands(text, (int)digits.size());
    EXPECT_EQ(std::string(text, n), c.expected);
    // Longer figures must read the profile exactly once, with a comma as the default and room for
    // two bytes: one separator character and its terminator. Up to three digits, no expectation is
    // set on profile calls.
    if (digits.size() > 3) {
        EXPECT_EQ(fake.only({"GetProfileString"}),
                  std::vector<std::string>{"GetProfileString(intl,sThousand,,,2)"});
    }
}

// A missing entry falls back to the comma, while an entry that is present but empty inserts
// nothing. Of "'x" just the first character is used, giving 1'048'576.
INSTANTIATE_TEST_SUITE_P(Shell, Group,
                         ::testing::Values(GroupCase{"999", ",", "999"}, GroupCase{"1000", ",", "1,000"},
                                           GroupCase{"65536", ",", "65,536"},
                                           GroupCase{"1048576", ",", "1,048,576"},
                                           GroupCase{"16777216", ",", "16,777,216"},
                                           GroupCase{"65536", ".", "65.536"},
                                           GroupCase{"12345678", ".", "12.345.678"},
                                           GroupCase{"65536", "", "65536"},
                                           GroupCase{"1048576", nullptr, "1,048,576"},
                                           GroupCase{"1048576", "'x", "1'048'576"},
                                           GroupCase{"18446744073709551615", ",",
                                                     "18,446,744,073,709,551,615"}),
                         [](const auto& info) {
                             // Test names may hold only letters and digits, so the separator
                             // becomes a word. The word also keeps names distinct where the same
                             // digits come up with different separators. Null is tested before the
                             // string is read.
                             const char* s = info.param.sep;
                             std::string sep = !s ? "Missing" : !*s ? "Empty" : *s == ',' ? "Comma"
                                               : *s == '.' ? "Stop" : "Other";
                             return std::string("Digits") + info.param.digits + sep;
                         });

#ifndef VT_BUILD16
struct MemoryCase {
    const char* name;
    uint64_t total, avail;
    const char* totalText;
    const char* availText;
    const char* usedText;
};
// Test names come from the case, not from its bytes.
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class About : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(About, ShowsTheTrueFiguresGroupedInKilobytes)
{
    const MemoryCase& c = GetParam();
    ResetApp();
    fake.sThousand = ",";
    fake.totalPhys = c.total;
    fake.availPhys = c.avail;
    EXPECT_EQ(VERSIONWNDPROC(FakeFrame(), WM_INITDIALOG, 0, 0), TRUE);
    // The logged argument must be the size of MEMORYSTATUS, so the structure's length has to be
    // set before the call.
    EXPECT_TRUE(fake.contains("GlobalMemoryStatus(" + std::to_string(sizeof(MEMORYSTATUS)) + ")"));
    EXPECT_EQ(fake.items[223], c.totalText);
    EXPECT_EQ(fake.items[224], c.availText);
    EXPECT_EQ(fake.items[225], c.usedText);
}

constexpr uint64_t MB = 1024 * 1024, GB = 1024 * MB;
// Kilobytes and percentages are cut, not rounded: 1023 bytes show as 0 KB, and 11 of 16 GB in use
// is 68.75, shown as 68 %. The largest record would overflow 64 bits if the bytes in use were
// multiplied by 100, and a total of zero must give 0 % instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Shell, About,
    ::testing::Values(MemoryCase{"SixtyFourMegabytes", 64 * MB, 16 * MB, "65,536 KB", "16,384 KB", "75 %"},
                      MemoryCase{"AllInUse", 64 * MB, 0, "65,536 KB", "0 KB", "100 %"},
                      MemoryCase{"BelowOneKilobyte", 1023, 1023, "0 KB", "0 KB", "0 %"},
                      MemoryCase{"SixteenGigabytes", 16 * GB, 5 * GB, "16,777,216 KB", "5,242,880 KB", "68 %"},
                      MemoryCase{"FourTerabytes", 4096 * GB, 1024 * GB, "4,294,967,296 KB",
                                 "1,073,741,824 KB", "75 %"},
                      MemoryCase{"LargestRecord", UINT64_MAX, UINT64_MAX / 2, "18,014,398,509,481,983 KB",
                                 "9,007,199,254,740,991 KB", "50 %"},
                      MemoryCase{"NoTotal", 0, 0, "0 KB", "0 KB", "0 %"}),
    [](const auto& info) { return std::string(info.param.name); });
#else
TEST(About16, ModeMemoryAndResources)
{
    // WF_ENHANCED with WF_PMODE gives the enhanced text. Both rows with WF_STANDARD expect the
    // real-mode text, even the one that also has WF_ENHANCED; with neither flag the mode is a
    // question mark.
    struct Row {
        DWORD flags;
        const char* mode;
    } rows[] = {{WF_ENHANCED | WF_PMODE, "エンハンスド モード"},
                {WF_STANDARD | WF_PMODE, "リアル モード"},
                {WF_STANDARD | WF_ENHANCED, "リアル モード"},
                {WF_PMODE, "？ モード"}};
    for (const Row& r : rows) {
        ResetApp();
        fake.sThousand = ".";
        fake.winFlags = r.flags;
        fake.freeSpace = 16 * 1024 * 1024;
        fake.freeResources = 87;
        EXPECT_EQ(VERSIONWNDPROC(FakeFrame(), WM_INITDIALOG, 0, 0), TRUE);
        EXPECT_EQ(fake.items[223], r.mode);
        EXPECT_EQ(fake.items[224], "16.384 KB 使用可能");
        EXPECT_EQ(fake.items[225], "87% 使用可能");
    }
}

// A machine with more free memory than 32 bits can count shows its true figure.
TEST(About16, FreeMemoryAbove4GB)
{
    ResetApp();
    fake.sThousand = ",";
    fake.winFlags = WF_ENHANCED | WF_PMODE;
    // The cast comes before the shift because 21 << 30 does not fit an int. Cut to 32 bits, the
    // value would be 1 GB and show 1,048,576 KB.
    fake.freeSpace = SIZE_T(21) << 30;
    VERSIONWNDPROC(FakeFrame(), WM_INITDIALOG, 0, 0);
    EXPECT_EQ(fake.items[224], "22,020,096 KB 使用可能");
}

// Free memory stays in KB while the figure has nine digits at most, then takes the next
// larger unit, so the text never outgrows its field.
TEST(About16, FreeMemoryBeyondNineDigitsTakesALargerUnit)
{
    // The second and third rows sit on either side of the limit: 1,000,000,000 KB has ten digits,
    // so it is divided by 1024 and cut to 976,562 MB. The step can repeat: 1000 TB is still
    // 1,048,576,000 in MB, so it ends up in GB.
    struct Row {
        uint64_t bytes;
        const char* shown;
    } rows[] = {
        {uint64_t(48) << 30, "50,331,648 KB 使用可能"},
        {uint64_t(999999999) << 10, "999,999,999 KB 使用可能"},
        {uint64_t(1000000000) << 10, "976,562 MB 使用可能"},
        {uint64_t(4) << 40, "4,194,304 MB 使用可能"},
        {uint64_t(1000) << 40, "1,024,000 GB 使用可能"},
        {UINT64_MAX, "16,777,215 TB 使用可能"},
    };
    for (const Row& r : rows) {
        ResetApp();
        fake.sThousand = ",";
        fake.winFlags = WF_ENHANCED | WF_PMODE;
        fake.freeSpace = r.bytes;
        VERSIONWNDPROC(FakeFrame(), WM_INITDIALOG, 0, 0);
        EXPECT_EQ(fake.items[ID_ABOUT_FREE_SPACE], r.shown) << r.bytes;
    }
}
#endif

TEST(InfoDialogs, OkAndEscCloseOtherIdentifiersDoNot)
{
    for (auto proc : {HELPWNDPROC, VERSIONWNDPROC}) {
        ResetApp();
        // VERSIONWNDPROC gets its commands here without WM_INITDIALOG, so its button handling must
        // not depend on having filled in the figures.
        if (proc == HELPWNDPROC) {
            EXPECT_EQ(proc(FakeFrame(), WM_INITDIALOG, 0, 0), TRUE);
        }
        EXPECT_EQ(proc(FakeFrame(), WM_COMMAND, 3, 0), FALSE);
        EXPECT_EQ(proc(FakeFrame(), WM_COMMAND, 217, 0), FALSE);
        EXPECT_EQ(proc(FakeFrame(), WM_PAINT, 0, 0), FALSE);
        EXPECT_TRUE(fake.only({"EndDialog"}).empty());
        EXPECT_EQ(proc(FakeFrame(), WM_COMMAND, IDOK, 0), TRUE);
        // The high word carries a notification code, here 1, so the procedure must compare the low
        // word alone; the whole wParam would not equal IDCANCEL.
        EXPECT_EQ(proc(FakeFrame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0), TRUE);
        EXPECT_EQ(fake.only({"EndDialog"}), (std::vector<std::string>{"EndDialog(0)", "EndDialog(0)"}));
    }
}

}  // namespace
