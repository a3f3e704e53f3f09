// The registry settings store: LoadSettings step by step, observed in the hive itself, where
// a trigger logs every value written in order.
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/field.h"
#include "tests/store/store_fixture.h"

namespace {

// Judges the registry store by the writes it makes: sqlite triggers inside registry.db log the
// values stored there, and Writes returns that log as lines of the form key\name=value. A typical
// test calls Installed to fill the hive, changes it with Put, PutText or Remove, calls ClearLog,
// loads, and compares the log with the writes it expects. ClearLog has to come after the edits and
// before the load, or the test's own edits would count as writes of the store. An empty log is
// therefore a result too: the load found all it needed.
constexpr const char* ROOT = "Software\\Corvane\\Vitrel\\";

class Settings32 : public StoreTest {
protected:
    // A second connection to the file the registry calls use. It may be null at TearDown, because
    // sqlite3_close accepts a null pointer and does nothing.
    sqlite3* db = nullptr;

    void SetUp() override
    {
        StoreTest::SetUp();
        // Creates the hive, then logs every insert and update of a value.
        HKEY root = nullptr;
        // This must precede the SQL below, since a trigger can only be created on a table that
        // exists.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &root, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(sqlite3_open(PathOf("registry.db").c_str(), &db), SQLITE_OK);
        // The registry layer may hold a lock on the same file; waiting up to five seconds avoids a
        // failure with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        // The rising n gives the order of the writes. An update is logged even when the new value
        // equals the old one, so a needless rewrite shows up as well. Deletions are not logged.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE vt_test_log (n INTEGER PRIMARY KEY, key INTEGER, "
                               "name BLOB, type INTEGER, data BLOB);"
                               "CREATE TRIGGER vt_test_ins AFTER INSERT ON vt_values BEGIN "
                               "INSERT INTO vt_test_log (key, name, type, data) "
                               "VALUES (new.key, new.name, new.type, new.data); END;"
                               "CREATE TRIGGER vt_test_upd AFTER UPDATE ON vt_values BEGIN "
                               "INSERT INTO vt_test_log (key, name, type, data) "
                               "VALUES (new.key, new.name, new.type, new.data); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override
    {
        sqlite3_close(db);
        StoreTest::TearDown();
    }

    // Numbers are shown unsigned, so a stored -10 reads 4294967286. Text must carry its final zero
    // to be shown as text; data of another type or shape is shown by type and size, so it cannot
    // pass for a proper value.
    static std::string Show(const std::string& key, const std::string& name, int type,
                            const std::string& data)
    {
        std::string value;
        if (type == REG_DWORD && data.size() == 4) {
            DWORD v;
            std::memcpy(&v, data.data(), 4);
            value = std::to_string(v);
        } else if (type == REG_SZ && !data.empty() && data.back() == '\0') {
            value = data.substr(0, data.size() - 1);
        } else {
            value = "type " + std::to_string(type) + ", " + std::to_string(data.size()) + " bytes";
        }
        return key + "\\" + name + "=" + value;
    }
    std::vector<std::string> Query(const char* sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(s) == SQLITE_ROW) {
            auto blob = [&](int col) {
                // The length comes from sqlite and not from a terminator, so zero bytes survive
                // for Show to check. The copy is needed because the next step invalidates the
                // pointer.
                return std::string(static_cast<const char*>(sqlite3_column_blob(s, col)),
                                   sqlite3_column_bytes(s, col));
            };
            out.push_back(Show(blob(0), blob(1), sqlite3_column_int(s, 2), blob(3)));
        }
        sqlite3_finalize(s);
        return out;
    }
    // Every value written since the last ClearLog, in order.
    std::vector<std::string> Writes()
    {
        // k.name is the last part of the key's path only: a value put under Hiscore\NormalMode is
        // listed as NormalMode\Begin1.
        return Query("SELECT k.name, l.name, l.type, l.data FROM vt_test_log l "
                     "JOIN vt_keys k ON k.id = l.key ORDER BY l.n");
    }
    // Every value stored now, in the order first written.
    std::vector<std::string> Stored()
    {
        return Query("SELECT k.name, v.name, v.type, v.data FROM vt_values v "
                     "JOIN vt_keys k ON k.id = v.key ORDER BY v.rowid");
    }
    // Empties the log and leaves the stored values as they are.
    void ClearLog() { sqlite3_exec(db, "DELETE FROM vt_test_log", nullptr, nullptr, nullptr); }

    static HKEY Key(const std::string& sub)
    {
        HKEY key = nullptr;
        // Opens the key or creates it when absent, so Put also works on a hive that has no
        // settings yet. ROOT ends in a backslash, which lets sub be appended directly.
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (ROOT + sub).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    static void Put(const std::string& sub, const char* name, DWORD v)
    {
        RegSetValueExA(Key(sub), name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    }
    static void PutText(const std::string& sub, const char* name, const std::string& text,
                        DWORD type = REG_SZ)
    {
        // The added 1 stores the terminating zero. Tests that need text without it call
        // RegSetValueExA themselves.
        RegSetValueExA(Key(sub), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }
    static void Remove(const std::string& sub, const char* name)
    {
        // Fails when the value is absent, so a misspelt name cannot turn a test of a missing value
        // into a test of nothing.
        ASSERT_EQ(VtRegDeleteValue(Key(sub), name), ERROR_SUCCESS) << name;
    }

    // A first start, so that every value is stored; then a fresh run.
    void Installed()
    {
        // ClearLog comes last, as the first load logs 47 writes: the 46 of ResetWrites and one for
        // the missing version.
        LoadSettings(frame);
        FreshRun();
        ClearLog();
    }

    static std::string Cwd()
    {
        char buffer[4096];
        return getcwd(buffer, sizeof buffer);
    }

    // The reset, value by value, with the default music path.
    static std::vector<std::string> ResetWrites(const std::string& music)
    {
        // MidiFile1 is the sixteenth entry, index 15, and a later test picks it out of the log by
        // that index.
        std::vector<std::string> w = {
            "System\\Version=100",        "System\\PositionX=0",       "System\\PositionY=0",
            "Option\\Expand=0",           "Option\\ExpandSize=64",     "Option\\TopMost=0",
            "Option\\Level=0",            "Option\\Mode=0",            "Option\\Hint=1",
            "Option\\WaveSound=1",        "Option\\MidiSound=1",       "Files\\BitmapFile1=BLOCK.BMP",
            "Files\\WaveFile1=VT_START.WAV", "Files\\WaveFile2=VT_ERASE.WAV",
            "Files\\WaveFile3=VT_OVER.WAV",  "Files\\MidiFile1=" + music,
        };
        // The two modes alternate within each place: NormalMode\Begin1, ChallengeMode\Begin1,
        // NormalMode\Begin2 and so on. The INI file instead finishes one mode before it starts the
        // other.
        for (const char* level : {"Begin", "Middle", "Expert"})
            for (int place = 1; place <= 5; place++)
                for (const char* mode : {"NormalMode", "ChallengeMode"})
                    w.push_back(std::string(mode) + "\\" + level + std::to_string(place) + "=0");
        return w;
    }
};

TEST_F(Settings32, FirstStartWritesEveryValueInResetOrderAndRaisesNoFlag)
{
    const DWORD before = GetTickCount();
    LoadSettings(frame);
    const DWORD after = GetTickCount();

    std::vector<std::string> expected = ResetWrites(Cwd() + "\\PAPYRUS.MID");
    // A missing number is written back with its default, and for the version that is 0. The reset
    // then stores 100, so Version appears twice in the log.
    expected.insert(expected.begin(), "System\\Version=0");  // the read's write-back comes first
    EXPECT_EQ(Writes(), expected);

    EXPECT_EQ(app.hFrameWnd, frame);
    // A version of 0 counts as a first start, and only another number that differs from 100 raises
    // the flag.
    EXPECT_EQ(app.appFlags, AF_HINT | AF_WAVE_ON | AF_MIDI_ON);  // no AF_VERSION_RESET
    EXPECT_EQ(app.level, 0);
    EXPECT_EQ(app.levelColours, 5);
    EXPECT_EQ(app.levelRows, 9);
    EXPECT_EQ(app.levelCols, 12);
    EXPECT_EQ(app.cellSize, 32);
    EXPECT_EQ(app.expandSize, 64);
    EXPECT_EQ(app.windowX, 0);
    EXPECT_EQ(app.windowY, 0);
    EXPECT_STREQ(app.appTitle, "Vitrel");
    EXPECT_STREQ(app.patternPath, "BLOCK.BMP");
    EXPECT_STREQ(app.effectPath[SOUND_START], "VT_START.WAV");
    EXPECT_STREQ(app.effectPath[SOUND_ERASE], "VT_ERASE.WAV");
    EXPECT_STREQ(app.effectPath[SOUND_OVER], "VT_OVER.WAV");
    EXPECT_EQ(std::string(app.musicPath), Cwd() + "\\PAPYRUS.MID");
    EXPECT_EQ(app.menuHeight, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(app.newRank, -1);
    EXPECT_EQ(app.lastEffect, -1);
    EXPECT_GE(app.randomSeed, before);
    EXPECT_LE(app.randomSeed, after);
    EXPECT_TRUE(vt::test::ModalLog().empty());  // no message
    EXPECT_EQ(Marks(), MarksWith({IDM_NORMAL, IDM_BEGINNER, IDM_HINT, IDM_SOUND, IDM_MUSIC}));
    // The keys stay open in app after the load, for later writes.
    for (HKEY key : {app.keyRoot, app.keySystem, app.keyOption, app.keyFiles, app.keyHiscore[0],
                     app.keyHiscore[1]})
        EXPECT_NE(key, nullptr);

    // The next start finds everything and writes nothing.
    FreshRun();
    // Without this the writes of the first start would still be in the log.
    ClearLog();
    LoadSettings(frame);
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    EXPECT_EQ(app.appFlags, AF_HINT | AF_WAVE_ON | AF_MIDI_ON);
}

TEST_F(Settings32, AnotherVersionResetsEverythingAndSetsTheFlag)
{
    Installed();
    Put("System", "Version", 99);
    Put("System", "PositionX", 300);
    Put("Option", "Level", 2);
    Put("Option", "Mode", 1);
    PutText("Files", "BitmapFile1", "MINE.BMP");
    Put("Hiscore\\NormalMode", "Middle2", 500);
    Put("Hiscore\\ChallengeMode", "Expert5", 70);
    ClearLog();

    LoadSettings(frame);
    // The version was present this time, so no Version=0 comes before the reset.
    EXPECT_EQ(Writes(), ResetWrites(Cwd() + "\\PAPYRUS.MID"));
    EXPECT_EQ(app.appFlags, AF_VERSION_RESET | AF_HINT | AF_WAVE_ON | AF_MIDI_ON);
    EXPECT_EQ(app.level, 0);
    EXPECT_EQ(app.windowX, 0);
    EXPECT_STREQ(app.patternPath, "BLOCK.BMP");
    EXPECT_STREQ(app.appTitle, "Vitrel");
    // Checks all 30 entries, not only the two that were set above.
    for (auto& mode : app.hiscore)
        for (auto& level : mode)
            for (HiscoreInt entry : level)
                EXPECT_EQ(entry, 0u);
}

TEST_F(Settings32, OneDeletedValueIsTheOnlyOneWrittenBack)
{
    Installed();
    // The changed neighbours show that one missing value gets its own default and does not set off
    // a full reset.
    Put("Option", "Level", 1);
    Put("Option", "Hint", 0);
    Put("Hiscore\\NormalMode", "Begin1", 900);
    Remove("Option", "TopMost");
    ClearLog();
    LoadSettings(frame);
    EXPECT_EQ(Writes(), std::vector<std::string>{"Option\\TopMost=0"});
    EXPECT_EQ(app.level, 1);
    EXPECT_EQ(app.levelRows, 12);
    EXPECT_EQ(app.appFlags & AF_HINT, 0u);
    EXPECT_EQ(app.hiscore[0][0][0], 900u);
    EXPECT_EQ(Marks(), MarksWith({IDM_NORMAL, IDM_INTERMEDIATE, IDM_SOUND, IDM_MUSIC}));
}

// Hint, TopMost, WaveSound and MidiSound are on only when exactly 1; Expand and Mode for
// anything but 0.
TEST_F(Settings32, SwitchesCountAsOnByTheirOwnRule)
{
    Installed();
    Put("Option", "Hint", 2);
    Put("Option", "TopMost", 2);
    Put("Option", "WaveSound", 2);
    Put("Option", "MidiSound", 0);
    Put("Option", "Mode", 5);
    Put("Option", "Expand", 0xFFFFFFFF);
    Put("Option", "ExpandSize", 48);
    // The cast wraps -10 to 4294967286, and the load must turn it back into a signed position.
    Put("System", "PositionX", static_cast<DWORD>(-10));
    Put("System", "PositionY", static_cast<DWORD>(-3));
    ClearLog();
    LoadSettings(frame);
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    // Hint, TopMost and WaveSound hold 2 and MidiSound holds 0, so all four are off; 5 and
    // 0xFFFFFFFF are enough for Mode and Expand.
    EXPECT_EQ(app.appFlags, AF_CHALLENGE | AF_EXPAND);
    EXPECT_STREQ(app.appTitle, "Vitrel!");
    // ExpandSize is 48 here, yet the expanded cell measures 64.
    EXPECT_EQ(app.cellSize, 64);
    EXPECT_EQ(app.expandSize, 48);
    EXPECT_EQ(app.windowX, -10);
    EXPECT_EQ(app.windowY, -3);
    EXPECT_EQ(Marks(), MarksWith({IDM_CHALLENGE, IDM_BEGINNER, IDM_EXPAND}));

    FreshRun();
    // The other values of the first half are still in the hive, which is why Expand stays on and
    // Hint and both sounds stay off.
    Put("Option", "TopMost", 1);
    Put("Option", "Mode", 0);
    LoadSettings(frame);
    EXPECT_EQ(app.appFlags, AF_TOPMOST | AF_EXPAND);
    EXPECT_EQ(Marks(), MarksWith({IDM_NORMAL, IDM_BEGINNER, IDM_EXPAND, IDM_TOPMOST}));
}

TEST_F(Settings32, ValuesTooLongForTheirBufferAreReplacedByTheirDefault)
{
    Installed();
    // With its zero this takes 13 bytes, while a number has room for 4.
    PutText("Option", "Level", "INTERMEDIATE");  // a REG_SZ of more than 4 bytes
    PutText("Files", "WaveFile2", std::string(300, 'W'));
    PutText("Files", "WaveFile3", std::string(255, 'O'));  // 256 bytes with its zero: fits
    // These 256 bytes would just fit the buffer but leave no place for a zero, so the load must
    // reject them instead of keeping a text without an end.
    std::string unterminated(256, 'U');
    RegSetValueExA(Key("Files"), "MidiFile1", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(unterminated.data()), 256);
    ClearLog();
    LoadSettings(frame);
    // WaveFile3 is absent from the list because 255 characters and a zero are accepted. The two
    // texts that are refused take 301 bytes and 256 unterminated bytes.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"Option\\Level=0", "Files\\WaveFile2=VT_ERASE.WAV",
                                                  "Files\\MidiFile1=" + Cwd() + "\\PAPYRUS.MID"}));
    EXPECT_EQ(app.level, 0);
    EXPECT_STREQ(app.effectPath[SOUND_ERASE], "VT_ERASE.WAV");
    EXPECT_EQ(std::string(app.effectPath[SOUND_OVER]), std::string(255, 'O'));
    EXPECT_EQ(std::string(app.musicPath), Cwd() + "\\PAPYRUS.MID");
}

TEST_F(Settings32, ShortAndUnterminatedDataIsTakenAsStored)
{
    Installed();
    // One byte of another type is still accepted. It lands in the low byte of the number, and the
    // level is 2 only if the other three bytes are zero.
    const BYTE one = 2;
    RegSetValueExA(Key("Option"), "Level", 0, REG_BINARY, &one, 1);
    // Five bytes without a zero: the comparison below holds only if the buffer is zero after them.
    const char bare[] = {'A', '.', 'W', 'A', 'V'};
    RegSetValueExA(Key("Files"), "WaveFile1", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), 5);
    ClearLog();
    LoadSettings(frame);
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    EXPECT_EQ(app.level, 2);
    EXPECT_STREQ(app.effectPath[SOUND_START], "A.WAV");
}

TEST_F(Settings32, ACommandLineNamesThePatternAndBitmapFile1IsLeftAlone)
{
    Installed();
    // A load that stored a default or the command line here would leave a line in the log.
    Remove("Files", "BitmapFile1");
    ClearLog();
    // The bytes 0x83 0x7B are not valid UTF-8, so the path must pass through unconverted. The
    // array is writable because app.commandLine takes a plain char pointer.
    char commandLine[] = "/home/user/\x83\x7B.BMP";
    app.commandLine = commandLine;
    LoadSettings(frame);
    EXPECT_STREQ(app.patternPath, commandLine);
    EXPECT_EQ(Writes(), std::vector<std::string>{});  // missing, and stays missing
    DWORD size = 0;
    // With no buffer given, the call only asks whether the value exists.
    EXPECT_EQ(RegQueryValueExA(Key("Files"), "BitmapFile1", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Settings32, ACommandLineTooLongForThePathIsNotCutIntoAnotherName)
{
    Installed();
    // 255 characters and a zero fill 256 bytes exactly, 256 is the first length that no longer
    // fits, and 1000 is far beyond.
    for (size_t length : {255u, 256u, 1000u}) {
        FreshRun();
        std::string line = std::string(length - 4, 'p') + ".BMP";
        // The pointer is valid only until line goes out of scope; FreshRun sets commandLine anew
        // at the top of the next turn.
        app.commandLine = line.data();
        LoadSettings(frame);
        if (length < PATH_SIZE)
            EXPECT_EQ(std::string(app.patternPath), line);
        else
            EXPECT_STREQ(app.patternPath, "") << length;
        EXPECT_STREQ(app.effectPath[SOUND_START], "VT_START.WAV");  // the buffer after it
    }
    EXPECT_EQ(Writes(), std::vector<std::string>{});
}

TEST_F(Settings32, ALevelOutsideTheTableIsBeginnerAndStoredSo)
{
    // 3 is the first value past the table of levels 0 to 2, and 0xFFFFFFFF would be -1 as a signed
    // number, so a check of the upper bound alone would let it through.
    for (DWORD stored : {3u, 7u, 0xFFFFFFFFu}) {
        // Installed begins with a load, which needs a cleared app and not the state left by the
        // previous turn.
        FreshRun();
        Installed();
        Put("Option", "Level", stored);
        ClearLog();
        LoadSettings(frame);
        EXPECT_EQ(Writes(), std::vector<std::string>{"Option\\Level=0"}) << stored;
        EXPECT_EQ(app.level, 0);
        EXPECT_EQ(app.levelColours, 5);
        EXPECT_EQ(app.levelRows, 9);
        EXPECT_EQ(app.levelCols, 12);
        EXPECT_EQ(Marks(), MarksWith({IDM_NORMAL, IDM_BEGINNER, IDM_HINT, IDM_SOUND, IDM_MUSIC}));
    }
}

TEST_F(Settings32, TheDefaultMusicPathFallsBackToTheBareNameWhenTheFolderIsTooLong)
{
    const std::string start = Cwd();
    struct Case {
        size_t length;  // of the current directory
        bool full;
    };
    // The backslash and PAPYRUS.MID add 12 characters. 243 + 12 = 255 leaves room for the zero in
    // 256 bytes; 244 + 12 = 256 does not.
    for (Case c : {Case{243, true}, Case{244, false}, Case{600, false}}) {
        std::string dir = home;
        while (dir.size() < c.length) {
            // The path grows by pieces of at most 61 characters, slash included. With 62 left,
            // taking 61 would leave 1, enough for a slash but no name, so 60 are taken and the
            // last piece is "/d".
            size_t room = c.length - dir.size();
            size_t take = std::min<size_t>(room, 61);
            if (room - take == 1)
                take--;  // never leave room for a bare "/"
            dir += "/" + std::string(take - 1, 'd');
        }
        std::filesystem::create_directories(dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // The load builds its path from the current directory, so the length the system reports
        // has to match, not only the text built above.
        ASSERT_EQ(Cwd().size(), c.length);
        FreshRun();
        // From the second turn on, the hive holds version 100, and without this no reset would
        // run. As the value is present, no write-back precedes the reset, and MidiFile1 stays at
        // index 15 of the log.
        Put("System", "Version", 0);  // nothing stored yet: the reset stores the new default
        ClearLog();
        LoadSettings(frame);
        std::string expected = c.full ? dir + "\\PAPYRUS.MID" : "PAPYRUS.MID";
        EXPECT_EQ(std::string(app.musicPath), expected) << c.length;
        EXPECT_EQ(Writes().at(15), "Files\\MidiFile1=" + expected);
        EXPECT_EQ(std::string(app.effectPath[SOUND_START]), "VT_START.WAV");
        // The current directory belongs to the whole process, so it is put back before the next
        // turn and the tests that follow.
        ASSERT_EQ(chdir(start.c_str()), 0);
    }
}

TEST_F(Settings32, WriteSettingStoresEachSettingUnderItsKeyAndName)
{
    Installed();
    // FreshRun cleared the key handles in app, and this load opens them again for WriteSetting.
    LoadSettings(frame);
    ClearLog();
    WriteSetting(Setting::PositionX, -10);
    WriteSetting(Setting::PositionY, 20);
    WriteSetting(Setting::Expand, 1);
    WriteSetting(Setting::TopMost, 1);
    WriteSetting(Setting::Level, 2);
    WriteSetting(Setting::Mode, 1);
    WriteSetting(Setting::Hint, 0);
    WriteSetting(Setting::WaveSound, 0);
    WriteSetting(Setting::MidiSound, 0);
    WriteSettingText(Setting::BitmapFile1, "NEW.BMP");
    WriteSettingText(Setting::MidiFile1, "NEW.MID");
    // The negative position is stored as 2^32 - 10 = 4294967286, where the INI store keeps only 16
    // bits.
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            "System\\PositionX=4294967286", "System\\PositionY=20",
                            "Option\\Expand=1", "Option\\TopMost=1", "Option\\Level=2",
                            "Option\\Mode=1", "Option\\Hint=0", "Option\\WaveSound=0",
                            "Option\\MidiSound=0", "Files\\BitmapFile1=NEW.BMP",
                            "Files\\MidiFile1=NEW.MID"}));
    FreshRun();
    LoadSettings(frame);
    EXPECT_EQ(app.windowX, -10);
    EXPECT_EQ(app.level, 2);
    EXPECT_STREQ(app.patternPath, "NEW.BMP");
}

// A hive that cannot be opened leaves every key null: the program runs on defaults, and the
// folder in its place is never touched. A file that is no hive is moved aside whole, and a
// fresh hive keeps the settings from then on.
TEST_F(Settings32, AnUnopenableHiveRunsOnDefaultsAndIsLeftByteForByte)
{
    // The hive's files are deleted and replaced below, so the test must not keep its own
    // connection to them. The null keeps TearDown from closing it twice.
    sqlite3_close(db);
    db = nullptr;
    std::string garbage = "not a database\r\n";
    for (int i = 0; i < 2000; i++)
        garbage += static_cast<char>(i * 31);
    for (bool folder : {false, true}) {
        // The registry layer has to let go of the old hive first, or it could go on using the
        // deleted file.
        VtRegCloseHive();
        // The side files go too, since they belong to the old database. remove_all accepts a
        // missing name, and a folder as well as a file.
        for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"})
            std::filesystem::remove_all(PathOf(name));
        if (folder)
            std::filesystem::create_directory(PathOf("registry.db"));  // cannot be read as a file
        else
            WriteBytes(PathOf("registry.db"), garbage);
        FreshRun();

        LoadSettings(frame);
        for (HKEY key : {app.keyRoot, app.keySystem, app.keyOption, app.keyFiles,
                         app.keyHiscore[0], app.keyHiscore[1]})
            EXPECT_EQ(key == nullptr, folder) << folder;
        EXPECT_EQ(app.appFlags, AF_HINT | AF_WAVE_ON | AF_MIDI_ON);
        EXPECT_EQ(app.level, 0);
        EXPECT_EQ(app.levelRows, 9);
        EXPECT_EQ(app.expandSize, 64);
        EXPECT_STREQ(app.patternPath, "BLOCK.BMP");
        EXPECT_EQ(std::string(app.musicPath), Cwd() + "\\PAPYRUS.MID");
        EXPECT_EQ(Marks(), MarksWith({IDM_NORMAL, IDM_BEGINNER, IDM_HINT, IDM_SOUND, IDM_MUSIC}));
        EXPECT_TRUE(vt::test::ModalLog().empty());  // nothing is reported
        // Later writes fail quietly too, or are saved in the fresh hive.
        WriteSetting(Setting::Level, 2);
        WriteSettingText(Setting::BitmapFile1, "X.BMP");
        // Closing ends the work on the database, so the checks below see its final files.
        VtRegCloseHive();
        if (folder) {
            EXPECT_TRUE(std::filesystem::is_empty(PathOf("registry.db")));
        } else {
            int kept = 0;
            // The name continues after this prefix, so the folder is searched for it. Exactly one
            // match means that the file was moved once, however many registry calls followed.
            for (const auto& e : std::filesystem::directory_iterator(home))
                if (e.path().filename().string().rfind("registry.db.not-a-hive-", 0) == 0) {
                    kept++;
                    EXPECT_EQ(ReadBytes(e.path()), garbage);
                }
            EXPECT_EQ(kept, 1);
            DWORD level = 0, size = sizeof level;
            // The hive was closed above, so this reads the level back from the file and not from a
            // connection still open. The key handle in app remains usable after the close.
            EXPECT_EQ(RegQueryValueExA(app.keyOption, "Level", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&level), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(level, 2u);
            // The query opened the hive again; it is closed once more so that no side file is left
            // for the last two checks.
            VtRegCloseHive();
        }
        EXPECT_FALSE(std::filesystem::exists(PathOf("registry.db-wal")));
        EXPECT_FALSE(std::filesystem::exists(PathOf("registry.db-journal")));
    }
}

}  // namespace
