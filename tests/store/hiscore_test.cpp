// The high-score table: where a score enters, what is stored, the dialog and its Reset.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/field.h"
#include "tests/store/store_fixture.h"

namespace {

const char* const kNames32[] = {"Begin", "Middle", "Expert"};
const char* const kNames16[] = {"BEGINER", "MIDDLE", "EXPERT"};
constexpr DWORD MISSING = 0xFFFFFFFF;

class Hiscore : public StoreTest {
protected:
    FieldState field{};

    void SetUp() override
    {
        StoreTest::SetUp();
        LoadSettings(frame);  // a first start: every entry stored as 0
        currentField = &field;
    }
    void TearDown() override
    {
        currentField = nullptr;
        StoreTest::TearDown();
    }

    static std::string Name(int level, int place)
    {
#ifdef VT_BUILD16
        return kNames16[level] + std::to_string(place + 1);
#else
        return kNames32[level] + std::to_string(place + 1);
#endif
    }
    // The entry as the store holds it, read back past the program.
    static DWORD Stored(int mode, int level, int place)
    {
#ifdef VT_BUILD16
        return GetPrivateProfileIntA(mode ? "HISCORE2" : "HISCORE1", Name(level, place).c_str(),
                                     -1, "VITR.INI");
#else
        HKEY key = nullptr;
        std::string path = std::string("Software\\Corvane\\Vitrel\\Hiscore\\") +
                           (mode ? "ChallengeMode" : "NormalMode");
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        DWORD v = 0, size = 4;
        LONG rc = RegQueryValueExA(key, Name(level, place).c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? v : MISSING;
#endif
    }
    static void Store(int mode, int level, int place, DWORD v)
    {
#ifdef VT_BUILD16
        WritePrivateProfileStringA(mode ? "HISCORE2" : "HISCORE1", Name(level, place).c_str(),
                                   std::to_string(v).c_str(), "VITR.INI");
#else
        WriteDwordValue(app.keyHiscore[mode], Name(level, place).c_str(), v);
#endif
    }
    // What Table stores for an entry: one more, in the store's width.
    static DWORD Marked(DWORD v)
    {
#ifdef VT_BUILD16
        return (v + 1) & 0xFFFF;
#else
        return v + 1;
#endif
    }
    // Sets a mode and level's table in the program, and stores each entry marked, so that a
    // value that is rewritten shows.
    static void Table(int mode, int level, std::vector<DWORD> entries)
    {
        for (int p = 0; p < HISCORE_PLACES; p++) {
            app.hiscore[mode][level][p] = static_cast<HiscoreInt>(entries[p]);
            Store(mode, level, p, Marked(entries[p]));
        }
    }
    void Play(int level, DWORD score, bool challenge = false)
    {
        field.level = static_cast<NativeInt>(level);
        field.score = static_cast<ScoreInt>(score);
        if (challenge)
            app.appFlags |= AF_CHALLENGE;
        else
            app.appFlags &= ~AF_CHALLENGE;
        RecordHiscore();
    }
    static std::vector<DWORD> Entries(int mode, int level)
    {
        std::vector<DWORD> out;
        for (int p = 0; p < HISCORE_PLACES; p++)
            out.push_back(app.hiscore[mode][level][p]);
        return out;
    }
    static std::vector<DWORD> StoredEntries(int mode, int level)
    {
        std::vector<DWORD> out;
        for (int p = 0; p < HISCORE_PLACES; p++)
            out.push_back(Stored(mode, level, p));
        return out;
    }
    static std::string Text(const vt::test::Modal& m, int id)
    {
        auto c = m.ControlById(id);
        return c ? c->textCp932 : "<no control>";
    }
    static INT_PTR OpenDialog()
    {
        return DialogBoxParamA(app.hInstance, "VT_HISCORE", nullptr, HISCOREWNDPROC, 0);
    }
};

struct Entry {
    const char* what;
    std::vector<DWORD> before;
    DWORD score;
    int place;  // -1: no entry
    std::vector<DWORD> after;
};

TEST_F(Hiscore, AScoreEntersBelowItsEqualsAndOnlyChangedPlacesAreStored)
{
    const std::vector<Entry> cases = {
        {"fresh table", {0, 0, 0, 0, 0}, 100, 0, {100, 0, 0, 0, 0}},
        {"equal goes below", {50, 40, 30, 20, 10}, 30, 3, {50, 40, 30, 30, 20}},
        {"new best", {50, 40, 30, 20, 10}, 60, 0, {60, 50, 40, 30, 20}},
        {"last place", {50, 40, 30, 20, 10}, 11, 4, {50, 40, 30, 20, 11}},
        {"equal to the fifth", {50, 40, 30, 20, 10}, 10, -1, {50, 40, 30, 20, 10}},
        {"below the fifth", {50, 40, 30, 20, 10}, 5, -1, {50, 40, 30, 20, 10}},
        {"zero never enters", {0, 0, 0, 0, 0}, 0, -1, {0, 0, 0, 0, 0}},
        {"top score", {65535, 0, 0, 0, 0}, 65535, 1, {65535, 65535, 0, 0, 0}},
#ifdef VT_BUILD16
        // unsigned 16-bit comparison: 65535 is the highest entry there is
        {"unsigned compare", {65535, 7, 0, 0, 0}, 9, 1, {65535, 9, 7, 0, 0}},
#else
        // signed 32-bit comparison: a stored 0xFFFFFFFF counts as -1
        {"signed compare", {0xFFFFFFFF, 0, 0, 0, 0}, 9, 0, {9, 0xFFFFFFFF, 0, 0, 0}},
#endif
    };
    for (const Entry& c : cases) {
        for (int level = 0; level < LEVEL_COUNT; level++)
            for (int mode = 0; mode < MODE_COUNT; mode++)
                Table(mode, level, {0, 0, 0, 0, 0});
        Table(1, 2, c.before);
        app.newRank = -1;
        Play(2, c.score, true);
        EXPECT_EQ(app.newRank, c.place) << c.what;
        EXPECT_EQ(Entries(1, 2), c.after) << c.what;
        std::vector<DWORD> stored;
        for (int p = 0; p < HISCORE_PLACES; p++)
            stored.push_back(c.place >= 0 && p >= c.place ? c.after[p] : Marked(c.before[p]));
        EXPECT_EQ(StoredEntries(1, 2), stored) << c.what;
        // The other mode and the other levels are untouched.
        EXPECT_EQ(StoredEntries(0, 2), (std::vector<DWORD>{1, 1, 1, 1, 1})) << c.what;
        EXPECT_EQ(StoredEntries(1, 1), (std::vector<DWORD>{1, 1, 1, 1, 1})) << c.what;
    }
}

TEST_F(Hiscore, TheDialogShowsTheModesTablesTheStarAndTheLastScore)
{
    Table(0, 1, {0, 0, 0, 0, 0});
    app.level = 1;
    Play(1, 1234);
    ASSERT_EQ(app.newRank, 0);
    Table(0, 0, {900, 800, 700, 600, 500});
    app.hiscore[1][1][0] = 4444;  // the other mode's table is not shown
    app.lastScore = 1234;
    bool seen = false;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        seen = true;
        EXPECT_EQ(m.CaptionCp932(), "ハイスコア - ノーマル");
        EXPECT_EQ(Text(m, 201), "900");
        EXPECT_EQ(Text(m, 205), "500");
        EXPECT_EQ(Text(m, 206), "\x81\x99 1234");  // intermediate, first place, marked
        EXPECT_EQ(Text(m, 207), "0");
        EXPECT_EQ(Text(m, 211), "0");
        EXPECT_EQ(Text(m, 216), "1234");
        m.Press(IDOK);
    });
    EXPECT_EQ(OpenDialog(), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(app.newRank, -1);
    EXPECT_EQ(app.lastScore, 0u);

    // From the menu: no star, last score 0, challenge title; Esc closes it the same way.
    app.appFlags |= AF_CHALLENGE;
    app.hiscore[1][1][0] = 4444;
    vt::test::OnNextModal([&](const vt::test::Modal& m) {
        EXPECT_EQ(m.CaptionCp932(), "ハイスコア - チャレンジ");
        EXPECT_EQ(Text(m, 206), "4444");
        EXPECT_EQ(Text(m, 216), "0");
        m.Escape();
    });
    EXPECT_EQ(OpenDialog(), 0);
}

TEST_F(Hiscore, ResetClearsOnlyTheCurrentModeAfterOkAndCancelChangesNothing)
{
    for (int mode = 0; mode < MODE_COUNT; mode++)
        for (int level = 0; level < LEVEL_COUNT; level++)
            Table(mode, level, {90, 80, 70, 60, 50});
    app.appFlags |= AF_CHALLENGE;
    std::strcpy(app.appTitle, "Vitrel!");
    app.level = 2;
    app.newRank = 0;
    app.lastScore = 90;

    vt::test::OnNextModal([&](const vt::test::Modal& dialog) {
        EXPECT_EQ(Text(dialog, 211), "\x81\x99 90");
        // Cancel on the question: nothing changes.
        vt::test::OnNextModal([](const vt::test::Modal& box) {
            EXPECT_EQ(box.TextCp932(), "リセットしますか？");
            EXPECT_EQ(box.CaptionCp932(), "Vitrel!");
            EXPECT_EQ(box.Type(), static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
            box.Press(IDCANCEL);
        });
        dialog.Press(217);
        EXPECT_TRUE(dialog.IsOpen());
        EXPECT_EQ(Text(dialog, 211), "\x81\x99 90");
        EXPECT_EQ(Entries(1, 2), (std::vector<DWORD>{90, 80, 70, 60, 50}));
        EXPECT_EQ(StoredEntries(1, 2), (std::vector<DWORD>{91, 81, 71, 61, 51}));

        // OK: the challenge tables become 0, shown and stored; the dialog stays open.
        vt::test::OnNextModal([](const vt::test::Modal& box) { box.Press(IDOK); });
        dialog.Press(217);
        EXPECT_TRUE(dialog.IsOpen());
        for (int id = 201; id <= 215; id++)
            EXPECT_EQ(Text(dialog, id), "0") << id;
        EXPECT_EQ(Text(dialog, 216), "90");
        dialog.Press(IDOK);
    });
    OpenDialog();
    for (int level = 0; level < LEVEL_COUNT; level++) {
        EXPECT_EQ(Entries(1, level), (std::vector<DWORD>{0, 0, 0, 0, 0}));
        EXPECT_EQ(StoredEntries(1, level), (std::vector<DWORD>{0, 0, 0, 0, 0}));
        EXPECT_EQ(Entries(0, level), (std::vector<DWORD>{90, 80, 70, 60, 50}));
        EXPECT_EQ(StoredEntries(0, level), (std::vector<DWORD>{91, 81, 71, 61, 51}));
    }
    EXPECT_EQ(vt::test::PendingModalHandlers(), 0u);
}

TEST_F(Hiscore, TwoProcessesRecordingAtOnceBothLand)
{
    constexpr int kGames = 40;
    std::vector<pid_t> children;
    for (int level : {0, 2}) {
        pid_t pid = fork();
        if (pid == 0) {
            VtRegCloseHive();
#ifndef VT_BUILD16
            app.keyRoot = OpenSettingsKey(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel");
            app.keyHiscore[0] = OpenSettingsKey(app.keyRoot, "Hiscore\\NormalMode");
#endif
            for (int game = 1; game <= kGames; game++)
                Play(level, static_cast<DWORD>(level * 1000 + game));
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    FreshRun();
    LoadSettings(frame);
    EXPECT_EQ(Entries(0, 0), (std::vector<DWORD>{40, 39, 38, 37, 36}));
    EXPECT_EQ(Entries(0, 2), (std::vector<DWORD>{2040, 2039, 2038, 2037, 2036}));
}

}  // namespace
