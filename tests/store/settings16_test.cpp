// The VITR.INI settings store of the 16-bit build, observed in the file itself.
#include <filesystem>
#include <string>

#include "core/field.h"
#include "tests/store/store_fixture.h"

namespace {

// Runs LoadSettings, WriteSetting and WriteSettingText against a real VITR.INI and checks both the
// bytes of the file and the fields of app. Most tests call Installed first, which lets one load
// write the complete file and then empties app, so that the next load can take its values only
// from the file. Between the two loads Set edits single keys, as a user with an editor would.
// ResetFile holds the exact text a reset must leave, so a changed key order or line end fails as
// surely as a changed value.
class Settings16 : public StoreTest {
protected:
    std::string Ini() const { return PathOf("VITR.INI"); }
    // The order matters: the first load creates the file, and FreshRun then clears app and the
    // menu marks but leaves the file, so nothing from the first load can satisfy a later check.
    void Installed()
    {
        LoadSettings(frame);
        FreshRun();
    }
    static void Set(const char* section, const char* key, const char* text)
    {
        // A null text deletes the key, which is how the tests make a key absent. A failed
        // assertion returns from Set only, and the calling test goes on.
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, text, "VITR.INI"));
    }
    static std::string Get(const char* section, const char* key)
    {
        char buffer[256];
        // The default text tells an absent key from one that is stored empty.
        GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, "VITR.INI");
        return buffer;
    }
};

std::string ResetFile()
{
    std::string f =
        "[VITR]\r\nVERSION=100\r\nXPOS=0\r\nYPOS=0\r\nEXPAND=0\r\nEXPANDSIZE=64\r\nTOPMOST=0\r\n"
        "\r\n[OPTION]\r\nMODE=0\r\nLEVEL=0\r\nHINT=1\r\nSOUND=1\r\nMUSIC=1\r\n"
        "\r\n[FILE]\r\nPICTURE=BLOCK.BMP\r\nSOUND1=VT_START.WAV\r\nSOUND2=VT_ERASE.WAV\r\n"
        "SOUND3=VT_OVER.WAV\r\nMUSIC1=PAPYRUS.MID\r\n";
    for (const char* section : {"HISCORE1", "HISCORE2"}) {
        f += std::string("\r\n[") + section + "]\r\n";
        // BEGINER is the spelling the store reads and writes, so it must not be corrected here.
        // Two sections of three levels and five places give 30 score lines.
        for (const char* level : {"BEGINER", "MIDDLE", "EXPERT"})
            for (int place = 1; place <= 5; place++)
                f += std::string(level) + std::to_string(place) + "=0\r\n";
    }
    return f;
}

TEST_F(Settings16, NoFileIsCreatedByTheResetWithEveryKeyInOrder)
{
    // With a file already present the load would read it instead of taking the first-start path.
    ASSERT_FALSE(std::filesystem::exists(Ini()));
    const DWORD before = GetTickCount();
    LoadSettings(frame);
    EXPECT_EQ(ReadBytes(Ini()), ResetFile());  // "MODE" before "LEVEL"
    EXPECT_EQ(app.hFrameWnd, frame);
    // The whole word is compared, so this also proves that AF_VERSION_RESET stays off on a first
    // start.
    EXPECT_EQ(app.appFlags, AF_HINT | AF_WAVE_ON | AF_MIDI_ON);
    EXPECT_EQ(app.level, 0);
    EXPECT_EQ(app.levelCols, 12);
    EXPECT_EQ(app.cellSize, 32);
    EXPECT_EQ(app.expandSize, 64);
    EXPECT_STREQ(app.appTitle, "Vitrel");
    EXPECT_STREQ(app.patternPath, "BLOCK.BMP");
    EXPECT_STREQ(app.effectPath[SOUND_OVER], "VT_OVER.WAV");
    EXPECT_STREQ(app.musicPath, "PAPYRUS.MID");
    EXPECT_EQ(app.menuHeight, 0);  // not read in this build
    // FreshRun left zero in newRank and lastEffect, so the -1 in both must come from LoadSettings.
    EXPECT_EQ(app.newRank, -1);
    EXPECT_EQ(app.lastEffect, -1);
    EXPECT_GE(app.randomSeed, before);
    EXPECT_TRUE(vt::test::ModalLog().empty());
    EXPECT_EQ(Marks(), MarksWith({IDM_NORMAL, IDM_BEGINNER, IDM_HINT, IDM_SOUND, IDM_MUSIC}));
}

TEST_F(Settings16, ADamagedFileIsResetAroundItsOwnBytes)
{
    std::string garbage = "\x89PNG\r\n";
    // As 37 and 251 share no factor, the bytes run through all values from 0 to 250, zero and line
    // ends included. At i = 111 the result is 4107 % 251 = 91, which is '[', and an x takes its
    // place so that no line of the garbage can open a section.
    for (int i = 0; i < 3000; i++)
        garbage += static_cast<char>((i * 37) % 251 == '[' ? 'x' : (i * 37) % 251);
    garbage += "\n";
    WriteBytes(Ini(), garbage);
    LoadSettings(frame);
    EXPECT_EQ(app.appFlags, AF_HINT | AF_WAVE_ON | AF_MIDI_ON);  // no stamp: a first start
    EXPECT_EQ(app.level, 0);
    EXPECT_STREQ(app.patternPath, "BLOCK.BMP");
    const std::string after = ReadBytes(Ini());
    // Asserted before the substr below, which throws when its start lies past the end.
    ASSERT_GE(after.size(), garbage.size());
    EXPECT_TRUE(after.compare(0, garbage.size(), garbage) == 0) << "the old bytes were changed";
    EXPECT_EQ(after.substr(garbage.size()), "\r\n" + ResetFile());  // a blank line in the file's own line end, then the reset
    FreshRun();
    LoadSettings(frame);
    EXPECT_EQ(ReadBytes(Ini()), after);  // stamped now: nothing more is written
}

TEST_F(Settings16, AnotherVersionResetsEverythingAndSetsTheFlag)
{
    Installed();
    // One value is changed in each of the four kinds of section, so a reset that skipped one would
    // show in the byte comparison.
    Set("VITR", "VERSION", "99");
    Set("OPTION", "LEVEL", "2");
    Set("HISCORE2", "EXPERT5", "300");
    Set("FILE", "PICTURE", "MINE.BMP");
    LoadSettings(frame);
    EXPECT_EQ(ReadBytes(Ini()), ResetFile());
    EXPECT_EQ(app.appFlags, AF_VERSION_RESET | AF_HINT | AF_WAVE_ON | AF_MIDI_ON);
    EXPECT_EQ(app.level, 0);
    EXPECT_EQ(app.hiscore[1][2][4], 0);
    EXPECT_STREQ(app.patternPath, "BLOCK.BMP");
}

TEST_F(Settings16, AKeyDeletedByHandUsesItsDefaultAndStaysAbsent)
{
    Installed();
    Set("OPTION", "HINT", nullptr);
    Set("FILE", "SOUND2", nullptr);
    Set("VITR", "EXPANDSIZE", nullptr);
    // Taken after the deletions, so the comparison fails if the load puts a missing key back. The
    // registry store differs here: it does write a missing value back.
    const std::string before = ReadBytes(Ini());
    LoadSettings(frame);
    EXPECT_EQ(ReadBytes(Ini()), before);  // nothing written back
    EXPECT_EQ(app.appFlags & AF_HINT, AF_HINT);
    EXPECT_STREQ(app.effectPath[SOUND_ERASE], "VT_ERASE.WAV");
    EXPECT_EQ(app.expandSize, 64);
}

TEST_F(Settings16, ANegativeLeftEdgeIsStoredAsItsSixteenBitValueAndReadBack)
{
    Installed();
    WriteSetting(Setting::PositionX, -10);
    WriteSetting(Setting::PositionY, -1);
    // 65536 - 10 = 65526; the load must take the number as signed 16 bits to get -10 again.
    EXPECT_EQ(Get("VITR", "XPOS"), "65526");
    EXPECT_EQ(Get("VITR", "YPOS"), "65535");
    LoadSettings(frame);
    EXPECT_EQ(app.windowX, -10);
    EXPECT_EQ(app.windowY, -1);
}

TEST_F(Settings16, SwitchesAndLevelReadFromTheirSections)
{
    Installed();
    Set("OPTION", "LEVEL", "1");
    Set("OPTION", "MODE", "5");       // on for anything but 0
    Set("OPTION", "HINT", "2");       // on only when exactly 1
    Set("OPTION", "EXPAND", "1");     // not the section of EXPAND: ignored
    Set("VITR", "TOPMOST", "1");
    Set("VITR", "EXPANDSIZE", "48");
    Set("OPTION", "SOUND", "0");
    LoadSettings(frame);
    EXPECT_EQ(app.level, 1);
    EXPECT_EQ(app.levelColours, 6);
    EXPECT_EQ(app.levelRows, 12);
    EXPECT_EQ(app.levelCols, 16);
    // HINT=2, SOUND=0 and the misplaced EXPAND leave their flags off, while MUSIC keeps its 1 from
    // the reset.
    EXPECT_EQ(app.appFlags, AF_CHALLENGE | AF_TOPMOST | AF_MIDI_ON);
    EXPECT_STREQ(app.appTitle, "Vitrel!");
    EXPECT_EQ(app.cellSize, 32);
    EXPECT_EQ(app.expandSize, 48);
    EXPECT_EQ(Marks(), MarksWith({IDM_CHALLENGE, IDM_INTERMEDIATE, IDM_TOPMOST, IDM_MUSIC}));

    // Only app is cleared; the edits above are still in the file.
    FreshRun();
    Set("VITR", "EXPAND", "3");
    LoadSettings(frame);
    EXPECT_EQ(app.appFlags & AF_EXPAND, AF_EXPAND);
    // EXPANDSIZE still holds 48, so the size of an expanded cell does not follow the stored
    // number.
    EXPECT_EQ(app.cellSize, 64);
}

TEST_F(Settings16, HighScoresAreReadFromTheBeginerKeys)
{
    Installed();
    Set("HISCORE1", "BEGINER3", "700");
    Set("HISCORE1", "BEGINNER4", "600");  // the other spelling is no key of ours
    Set("HISCORE2", "MIDDLE1", "65535");
    Set("HISCORE2", "EXPERT5", "12");
    LoadSettings(frame);
    // The indexes are section, level and place, each counted from 0: BEGINER3 in HISCORE1 is
    // [0][0][2].
    EXPECT_EQ(app.hiscore[0][0][2], 700);
    EXPECT_EQ(app.hiscore[0][0][3], 0);
    EXPECT_EQ(app.hiscore[1][1][0], 65535);
    EXPECT_EQ(app.hiscore[1][2][4], 12);
}

TEST_F(Settings16, ALevelOutsideTheTableIsBeginnerAndStoredSo)
{
    // 3 is the first number past the table, 40000 would be negative as a signed 16-bit value, and
    // x is no number. Only the numbers are replaced in the file, since x already reads as a valid
    // level.
    for (const char* stored : {"3", "40000", "x"}) {
        FreshRun();
        Installed();
        Set("OPTION", "LEVEL", stored);
        LoadSettings(frame);
        const bool number = stored[0] != 'x';
        EXPECT_EQ(Get("OPTION", "LEVEL"), number ? "0" : "x") << stored;  // "x" reads as 0
        EXPECT_EQ(app.level, 0);
        EXPECT_EQ(app.levelRows, 9);
        EXPECT_EQ(Marks(), MarksWith({IDM_NORMAL, IDM_BEGINNER, IDM_HINT, IDM_SOUND, IDM_MUSIC}));
    }
}

TEST_F(Settings16, ACommandLineNamesThePatternAndPictureIsLeftAlone)
{
    Installed();
    // With PICTURE absent, a load that stored either the default or the command line under it
    // would change the file.
    Set("FILE", "PICTURE", nullptr);
    const std::string before = ReadBytes(Ini());
    char commandLine[] = "C:\\PATTERNS\\GLASS.BMP";
    app.commandLine = commandLine;
    LoadSettings(frame);
    EXPECT_STREQ(app.patternPath, commandLine);
    EXPECT_EQ(ReadBytes(Ini()), before);
}

TEST_F(Settings16, WriteSettingStoresEachSettingUnderItsSectionAndKey)
{
    // No second load is needed before writing, unlike in the registry test, where the keys in app
    // must be open first.
    Installed();
    WriteSetting(Setting::Expand, 1);
    WriteSetting(Setting::TopMost, 1);
    WriteSetting(Setting::Level, 2);
    WriteSetting(Setting::Mode, 1);
    WriteSetting(Setting::Hint, 0);
    WriteSetting(Setting::WaveSound, 0);
    WriteSetting(Setting::MidiSound, 0);
    WriteSettingText(Setting::BitmapFile1, "NEW.BMP");
    WriteSettingText(Setting::MidiFile1, "NEW.MID");
    std::string expected = ResetFile();
    for (auto [from, to] : std::initializer_list<std::pair<const char*, const char*>>{
             {"EXPAND=0", "EXPAND=1"}, {"TOPMOST=0", "TOPMOST=1"}, {"LEVEL=0", "LEVEL=2"},
             {"MODE=0", "MODE=1"}, {"HINT=1", "HINT=0"}, {"SOUND=1", "SOUND=0"},
             {"MUSIC=1", "MUSIC=0"}, {"PICTURE=BLOCK.BMP", "PICTURE=NEW.BMP"},
             {"MUSIC1=PAPYRUS.MID", "MUSIC1=NEW.MID"}}) {
        // The line ends around the text make it match a whole line. The match starts at the
        // newline, so the replacement begins one character later and keeps it.
        size_t at = expected.find(std::string("\n") + from + "\r");
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at + 1, std::strlen(from), to);
    }
    // Comparing the whole file also shows that no write touched a neighbouring key.
    EXPECT_EQ(ReadBytes(Ini()), expected);
}

}  // namespace
