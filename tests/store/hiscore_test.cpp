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
        DWORD v = 0, size = 4;
        LONG rc = RegQueryValueExA(Key(mode), Name(level, place).c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&v), &size);
        return rc == ERROR_SUCCESS ? v : MISSING;
#endif
    }
#ifndef VT_BUILD16
    // A key of the test's own; each call opens it anew in the current hive.
    static HKEY Key(int mode)
    {
        static HKEY last[MODE_COUNT];
        if (last[mode])
            RegCloseKey(last[mode]);
        std::string path = std::string("Software\\Corvane\\Vitrel\\Hiscore\\") +
                           (mode ? "ChallengeMode" : "NormalMode");
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &last[mode], nullptr);
        return last[mode];
    }
#endif
    // Stores an entry in a form that reads as the same number but that the program never
    // writes ("050" in VITR.INI, 4 bytes of REG_BINARY in the hive), so a rewrite shows.
    static void StoreMarked(int mode, int level, int place, DWORD v)
    {
#ifdef VT_BUILD16
        WritePrivateProfileStringA(mode ? "HISCORE2" : "HISCORE1", Name(level, place).c_str(),
                                   ("0" + std::to_string(v)).c_str(), "VITR.INI");
#else
        RegSetValueExA(Key(mode), Name(level, place).c_str(), 0, REG_BINARY,
                       reinterpret_cast<BYTE*>(&v), 4);
#endif
    }
    static bool Rewritten(int mode, int level, int place)
    {
#ifdef VT_BUILD16
        char text[16];
        GetPrivateProfileStringA(mode ? "HISCORE2" : "HISCORE1", Name(level, place).c_str(), "",
                                 text, sizeof text, "VITR.INI");
        return text[0] != '0' || std::strcmp(text, "0") == 0;
#else
        DWORD type = 0, size = 0;
        RegQueryValueExA(Key(mode), Name(level, place).c_str(), nullptr, &type, nullptr, &size);
        return type == REG_DWORD;
#endif
    }
    // Sets a mode and level's table, in the program and marked in the store.
    static void Table(int mode, int level, std::vector<DWORD> entries)
    {
        for (int p = 0; p < HISCORE_PLACES; p++) {
            app.hiscore[mode][level][p] = static_cast<HiscoreInt>(entries[p]);
            StoreMarked(mode, level, p, entries[p]);
        }
    }
    // Which places of a mode and level were written since Table: "..xxx" has the last three.
    static std::string Writes(int mode, int level)
    {
        std::string out;
        for (int p = 0; p < HISCORE_PLACES; p++)
            out += Rewritten(mode, level, p) ? 'x' : '.';
        return out;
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
        EXPECT_EQ(StoredEntries(1, 2), c.after) << c.what;
        std::string writes;
        for (int p = 0; p < HISCORE_PLACES; p++)
            writes += c.place >= 0 && p >= c.place ? 'x' : '.';
        EXPECT_EQ(Writes(1, 2), writes) << c.what;
        // The other mode and the other levels are untouched.
        EXPECT_EQ(Writes(0, 2), ".....") << c.what;
        EXPECT_EQ(Writes(1, 1), ".....") << c.what;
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
        EXPECT_EQ(Writes(1, 2), ".....");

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
        EXPECT_EQ(StoredEntries(0, level), (std::vector<DWORD>{90, 80, 70, 60, 50}));
        EXPECT_EQ(Writes(0, level), ".....");
    }
    EXPECT_EQ(vt::test::PendingModalHandlers(), 0u);
}

// Two running copies, both started on the same table, end games in turn: each slots its
// score into the table as the other left it, and every score lands.
TEST_F(Hiscore, TwoRunningCopiesKeepEachOthersScores)
{
    struct Copy {
        pid_t pid;
        int go[2], done[2];
    };
    Copy copies[2];
    constexpr DWORD QUIT = 0xFFFFFFFF;
    for (Copy& c : copies) {
        ASSERT_EQ(pipe(c.go), 0);
        ASSERT_EQ(pipe(c.done), 0);
        c.pid = fork();
        if (c.pid == 0) {
            alarm(20);  // never outlive a broken turn
            // Each turn: a score to record; the answer is the place it got. QUIT ends it.
            DWORD score;
            while (read(c.go[0], &score, sizeof score) == sizeof score && score != QUIT) {
                Play(1, score);
                int place = app.newRank;
                if (write(c.done[1], &place, sizeof place) != sizeof place)
                    _exit(1);
            }
            _exit(0);
        }
        // Only the child writes its answers: if it dies, the parent's read ends.
        close(c.go[0]);
        close(c.done[1]);
    }
    auto turn = [&](int copy, DWORD score) {
        if (write(copies[copy].go[1], &score, sizeof score) != sizeof score)
            return -2;
        int place = -3;
        if (read(copies[copy].done[0], &place, sizeof place) != sizeof place)
            return -2;
        return place;
    };
    EXPECT_EQ(turn(0, 354), 0);
    EXPECT_EQ(turn(1, 336), 1);  // below the other copy's 354
    EXPECT_EQ(turn(1, 500), 0);
    EXPECT_EQ(turn(0, 400), 1);
    EXPECT_EQ(turn(0, 10), 4);
    // No entry for 5 in a full table: newRank keeps this copy's last place.
    EXPECT_EQ(turn(1, 5), 0);
    for (Copy& c : copies) {
        const DWORD quit = QUIT;
        EXPECT_EQ(write(c.go[1], &quit, sizeof quit), static_cast<ssize_t>(sizeof quit));
        close(c.go[1]);
        int status = 0;
        waitpid(c.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        close(c.done[0]);
    }
    EXPECT_EQ(StoredEntries(0, 1), (std::vector<DWORD>{500, 400, 354, 336, 10}));
    FreshRun();
    LoadSettings(frame);
    EXPECT_EQ(Entries(0, 1), (std::vector<DWORD>{500, 400, 354, 336, 10}));
}

}  // namespace
