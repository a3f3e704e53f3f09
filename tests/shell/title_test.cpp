// The two titles, byte for byte in the Japanese code page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/field.h"
#include "core/outside.h"
#include "state/appstate.h"
#include "tests/shell/fakewin.h"

namespace {

std::string TitleBytes() { return std::string(app.titleText); }

TEST(IdleTitle, NameDashAndLevel)
{
    struct Row {
        const char* name;
        int level;
        const char* expected;
    } rows[] = {
        {"Vitrel", 0, "Vitrel - \x8f\x89\x8b\x89"},   // 初級
        {"Vitrel", 1, "Vitrel - \x92\x86\x8b\x89"},   // 中級
        {"Vitrel!", 2, "Vitrel! - \x8f\xe3\x8b\x89"}, // 上級
    };
    // Each row gives the exact bytes: name, " - ", then the two level characters at two bytes
    // apiece. Level 2 alone has 0xE3 as a second byte, so a title built with the wrong level fails
    // here.
    for (const Row& r : rows) {
        ResetApp();
        strcpy(app.appTitle, r.name);
        app.level = r.level;
        ShowIdleTitle();
        EXPECT_EQ(TitleBytes(), r.expected);
        EXPECT_EQ(fake.title, r.expected) << "the frame shows the same bytes";
    }
}

TEST(IdleTitle, LongestFillsFifteenBytesWithTerminator)
{
    ResetApp();
    // The x filling makes a write past the end visible. "Vitrel! - " takes 10 bytes and the level
    // 4, so the zero falls at index 14 and index 15 keeps its x.
    memset(app.titleText, 'x', sizeof app.titleText);
    strcpy(app.appTitle, "Vitrel!");
    app.level = 2;
    ShowIdleTitle();
    EXPECT_EQ(memcmp(app.titleText, "Vitrel! - 上級", 15), 0);
    EXPECT_EQ(app.titleText[14], '\0');
    EXPECT_EQ(app.titleText[15], 'x') << "nothing written past the terminator";
}

TEST(PlayTitle, LevelAndScoreWithoutProgramName)
{
    struct Row {
        int level;
        int score;
        const char* expected;
    } rows[] = {
        {1, 987, "\x92\x86\x8b\x89 - 987"},
        {1, 0, "\x92\x86\x8b\x89 - 0"},
        {0, 65535, "\x8f\x89\x8b\x89 - 65535"},
        {2, 10, "\x8f\xe3\x8b\x89 - 10"},
    };
    // The score 65535 must come out unsigned; read as a signed 16-bit number it would print as -1.
    FieldState fs{};
    for (const Row& r : rows) {
        ResetApp();
        // The name is set although no expected title has it, so a title that included it would
        // fail.
        strcpy(app.appTitle, "Vitrel!");
        app.level = r.level;
        fs.score = (ScoreInt)r.score;
        currentField = &fs;
        ShowPlayTitle();
        EXPECT_EQ(TitleBytes(), r.expected);
        EXPECT_EQ(fake.title, r.expected);
        // 8 bytes with the terminator, and the digits.
        EXPECT_EQ(strlen(app.titleText) + 1, 8 + std::to_string(r.score).size());
    }
    // fs is a local, so the global pointer must not outlive it.
    currentField = nullptr;
}

}  // namespace
