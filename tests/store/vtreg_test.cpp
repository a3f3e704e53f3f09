// vtreg as a user runs it: its output, its exit codes, and the hive it shares with the program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hive.h"
#include "platform/winapi.h"
#include "tests/store/home.h"
#include "tests/store/smallfs.h"

namespace {

// Output and exit status of one run; standard error is merged into out, so a test sees messages
// and results in the order they arrived.
struct Result {
    int code;
    std::string out;
};

class Vtreg : public TempHome {
protected:
    // Runs vtreg with the arguments (shell-quoted here) and the test's VT_HOME.
    static Result Vt(const std::string& args)
    {
        // The shell reads args, which is why keys stand in single quotes: their backslashes must
        // reach vtreg as typed. With /dev/null as input, any question vtreg asks meets end of file
        // and counts as a no, so a test cannot hang on it.
        std::string command = std::string(VTREG_PATH) + " " + args + " 2>&1 </dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        Result run{-1, ""};
        char buffer[4096];
        size_t n;
        // Reads until vtreg closes its output; stopping sooner could leave it blocked on a full
        // pipe while pclose waits for it.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        int status = pclose(pipe);
        // An end other than a normal exit becomes -1, a code that none of the tests expects.
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    static HKEY Key(const char* path)
    {
        // Creates the key when it is absent and opens it otherwise, so tests use it both to
        // prepare a hive and to look at what vtreg wrote.
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
};

TEST_F(Vtreg, QueryShowsWhatTheProgramWroteInTheStyleOfReg)
{
    HKEY option = Key("Software\\Corvane\\Vitrel\\Option");
    // As an unsigned 32-bit number -10 is 0xFFFFFFF6, and query must show it that way, without a
    // sign.
    DWORD level = 100, x = static_cast<DWORD>(-10);
    RegSetValueExA(option, "Level", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), 4);
    RegSetValueExA(option, "PositionX", 0, REG_DWORD, reinterpret_cast<BYTE*>(&x), 4);
    const char path[] = "C:\\GAMES\\BLOCK.BMP";
    // sizeof counts the closing zero, so it is stored with the text; the expected output has no
    // trace of it because query cuts texts at the first zero.
    RegSetValueExA(option, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    // The leading zero byte checks that binary data is shown in full, two digits a byte, and not
    // cut like a text.
    const BYTE blob[] = {0x00, 0xAB, 0x10};
    RegSetValueExA(option, "Blob", 0, REG_BINARY, blob, sizeof blob);
    // A key without values, made two levels below Vitrel, so that Hiscore exists only as a step on
    // the way to it.
    Key("Software\\Corvane\\Vitrel\\Hiscore\\NormalMode");
    // Closing here makes the queries below rest on what reached the file, not on anything this
    // process still holds.
    VtRegCloseHive();

    Result all = Vt("query 'HKCU\\Software\\Corvane\\Vitrel\\Option'");
    EXPECT_EQ(all.code, 0);
    // Values come in the order they were written, not sorted by name.
    EXPECT_EQ(all.out,
              "\nHKEY_CURRENT_USER\\Software\\Corvane\\Vitrel\\Option\n"
              "    Level    REG_DWORD    0x64\n"
              "    PositionX    REG_DWORD    0xfffffff6\n"
              "    Path    REG_SZ    C:\\GAMES\\BLOCK.BMP\n"
              "    Blob    REG_BINARY    00AB10\n"
              "\n");
    // Key and value are found whatever their case. The heading repeats the key as the user typed
    // it, with only the root spelled out, while the value's name appears as it was stored.
    Result one = Vt("query 'HKEY_CURRENT_USER\\software\\corvane\\vitrel\\option' /v level");
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.out,
              "\nHKEY_CURRENT_USER\\software\\corvane\\vitrel\\option\n"
              "    Level    REG_DWORD    0x64\n\n");
    // Vitrel has no values of its own, so a blank line follows its heading at once. Only direct
    // subkeys are listed: Hiscore appears, NormalMode below it does not.
    Result parent = Vt("query 'HKCU\\Software\\Corvane\\Vitrel'");
    EXPECT_EQ(parent.code, 0);
    EXPECT_EQ(parent.out,
              "\nHKEY_CURRENT_USER\\Software\\Corvane\\Vitrel\n\n"
              "HKEY_CURRENT_USER\\Software\\Corvane\\Vitrel\\Hiscore\n"
              "HKEY_CURRENT_USER\\Software\\Corvane\\Vitrel\\Option\n");
}

TEST_F(Vtreg, MissingKeysValuesAndBadCommandsExitWithOne)
{
    Key("Software\\Corvane\\Vitrel\\Option");
    VtRegCloseHive();
    // Each of these fails at a different check: a missing key or value, a foreign root, data that
    // is no number, a number one above the largest DWORD (4294967295), an unknown command, and a
    // value name or data given twice.
    for (const char* args : {
             "query 'HKCU\\Software\\Nowhere'",
             "query 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Missing",
             "delete 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Missing /f",
             "query 'HKLM\\Software'",
             "add 'HKCU\\Software\\X' /v N /t REG_DWORD /d twelve /f",
             "add 'HKCU\\Software\\X' /v N /t REG_DWORD /d 4294967296 /f",
             "frobnicate 'HKCU\\Software'",
             "add 'HKCU\\Software\\X' /v N /v M /t REG_DWORD /d 1 /f",
             "add 'HKCU\\Software\\X' /v N /ve /t REG_DWORD /d 1 /f",
             "add 'HKCU\\Software\\X' /v N /t REG_DWORD /d 1 /d 2 /f",
         }) {
        Result run = Vt(args);
        EXPECT_EQ(run.code, 1) << args << "\n" << run.out;
        // Missing items and wrong syntax share exit code 1, and both messages carry this prefix.
        EXPECT_NE(run.out.find("ERROR: "), std::string::npos) << args;
    }
    // The refused add commands all aimed at this key. It must not exist, which holds only while
    // add checks its whole command before it creates the key.
    HKEY key = nullptr;
    EXPECT_EQ(VtRegOpenKey(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Vtreg, AddAndDeleteChangeWhatTheProgramReads)
{
    // Nothing exists yet in this home, so this add has to make the hive and every key on the path
    // as well as the value.
    Result add = Vt("add 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Level /t REG_DWORD /d 0x2 /f");
    EXPECT_EQ(add.code, 0);
    EXPECT_EQ(add.out, "The operation completed successfully.\n");
    // The shell's printf turns the octal escapes into the bytes 0x83 0x7B, which are not valid
    // UTF-8; they must pass through the command line into the hive unconverted.
    ASSERT_EQ(Vt("add 'HKCU\\Software\\Corvane\\Vitrel\\Files' /v MidiFile1 /t REG_SZ /d "
                 "\"$(printf '\\203\\173.MID')\" /f")
                  .code,
              0);
    // Opened after vtreg has finished and kept open to the end of the test, so the later reads
    // also show that this process notices changes another one makes.
    HKEY option = Key("Software\\Corvane\\Vitrel\\Option");
    DWORD v = 0, size = 4, type = 0;
    ASSERT_EQ(RegQueryValueExA(option, "Level", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(v, 2u);
    HKEY files = Key("Software\\Corvane\\Vitrel\\Files");
    char text[16] = {};
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(files, "MidiFile1", nullptr, &type, reinterpret_cast<BYTE*>(text),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Seven bytes: two from the escapes, four for .MID and the closing zero that add appends to a
    // text.
    EXPECT_EQ(std::string(text, size), std::string("\x83\x7B.MID", 7));  // bytes kept, zero included

    // Without /f an existing value is not replaced unless the user agrees.
    Result asked = Vt("add 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Level /t REG_DWORD /d 1");
    // The question meets end of file, which counts as a refusal, so add exits with 1 and the value
    // stays 2.
    EXPECT_EQ(asked.code, 1);
    // The call writes the data's length back into size, so it is set anew before each read.
    size = 4;
    RegQueryValueExA(option, "Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    EXPECT_EQ(v, 2u);

    // The name is given in another case than the one stored, and still finds the value.
    Result del = Vt("delete 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v LEVEL /f");
    EXPECT_EQ(del.code, 0);
    EXPECT_EQ(RegQueryValueExA(option, "Level", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

// As with reg: a switch starts with '/' or '-', in either case, and a key may end in a
// backslash.
TEST_F(Vtreg, SwitchesTakeEitherMarkInAnyCase)
{
    // The trailing backslash is dropped before the key is made, so the query's heading below shows
    // the key without it.
    ASSERT_EQ(Vt("add 'HKCU\\Software\\X\\' -V N -T REG_DWORD -D 5 -F").code, 0);
    Result query = Vt("query 'HKCU\\Software\\X\\' /V N");
    EXPECT_EQ(query.code, 0);
    EXPECT_EQ(query.out, "\nHKEY_CURRENT_USER\\Software\\X\n    N    REG_DWORD    0x5\n\n");
}

TEST_F(Vtreg, HonoursVtHome)
{
    ASSERT_EQ(Vt("add 'HKCU\\Software\\A' /v N /t REG_DWORD /d 7 /f").code, 0);
    EXPECT_TRUE(std::filesystem::exists(PathOf("registry.db")));
    // The second folder exists but holds no hive, so the query there fails for want of a hive and
    // not of a folder.
    std::string other = home + "/other";
    std::filesystem::create_directory(other);
    Result elsewhere = Vt("query 'HKCU\\Software\\A'");
    EXPECT_EQ(elsewhere.code, 0);
    // The child started by popen inherits this environment, which is how the change reaches vtreg.
    setenv("VT_HOME", other.c_str(), 1);
    EXPECT_EQ(Vt("query 'HKCU\\Software\\A'").code, 1);
    setenv("VT_HOME", home.c_str(), 1);
}

// On an account that has never played, the commands that only read or delete find nothing and
// make nothing: no hive, no settings folder, no parent of it.
TEST_F(Vtreg, ReadingWhereNoHiveIsMakesNothing)
{
    struct Where {
        std::string home;
        bool folderThere;
    } places[] = {{home + "/never/played", false}, {home, true}};
    for (const Where& w : places) {
        setenv("VT_HOME", w.home.c_str(), 1);
        // Both forms of query and the delete must stop before they open the hive, since opening
        // could create it.
        for (const char* args : {"query 'HKCU\\Software\\Corvane\\Vitrel\\Option'",
                                 "query 'HKCU\\Software\\A' /v N", "delete 'HKCU\\Software\\A' /v N /f"}) {
            SCOPED_TRACE(w.home + ": " + args);
            Result r = Vt(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "ERROR: The system was unable to find the specified registry key or value.\n");
            // The absent folder must stay absent and the existing one must stay.
            EXPECT_EQ(std::filesystem::exists(w.home), w.folderThere);
            EXPECT_FALSE(std::filesystem::exists(w.home + "/registry.db"));
        }
    }
    setenv("VT_HOME", home.c_str(), 1);
    // Adding makes the hive, and then a query reads it.
    ASSERT_EQ(Vt("add 'HKCU\\Software\\A' /v N /t REG_DWORD /d 7 /f").code, 0);
    EXPECT_EQ(Vt("query 'HKCU\\Software\\A' /v N").code, 0);
}

// A hive vtreg cannot use: query and add name the cause and the file in their message and
// exit status, and leave the hive as it is (the program moves it aside, vtreg never does).
struct Unusable {
    const char* what;
    // Builds the unusable hive below home and returns the VT_HOME to run with, which differs from
    // home only where the settings folder itself is at fault.
    std::string (*make)(const std::string& home);  // returns VT_HOME
    // Relative to home, not to the returned VT_HOME; the message must contain its full path.
    const char* file;  // the file or folder at fault, below home
    const char* says;
    // The exit status that HiveStatus in vtreg gives this cause.
    int status;
};
// GoogleTest finds this by argument type, so it must stay in the namespace of Unusable; failures
// then show the case's description.
void PrintTo(const Unusable& u, std::ostream* os) { *os << u.what; }

// Our hive in the test's data folder, holding Software\A\N, closed.
void OurHive(DWORD values)
{
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    // The bound is inclusive: 0 still writes N0, and 400 writes N0 to N400, enough data for a cut
    // to take away real content.
    for (DWORD i = 0; i <= values; i++) {
        std::string name = "N" + std::to_string(i);
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4);
    }
    RegCloseKey(key);
    // The cases below cut the file or put things beside it, so this process must have let go of it
    // first.
    VtRegCloseHive();
}

// The descriptions also become test names, so they must stay distinct once spaces and punctuation
// have turned into underscores.
const Unusable unusable[] = {
    {"random bytes",
     [](const std::string& h) {
         // A fixed pattern, the same on every run. It starts with byte 7, whereas a SQLite file
         // starts with the letter S, so the file fails as a database from its first byte.
         std::string b(3000, '\0');
         for (size_t i = 0; i < b.size(); i++)
             b[i] = static_cast<char>(i * 151 + 7);
         TempHome::WriteBytes(h + "/registry.db", b);
         return h;
     },
     "registry.db", "is not a registry hive: not a database", 4},
    {"another program's database",
     [](const std::string& h) {
         // A sound SQLite file whose only table is foreign: it must be refused for its content,
         // not its format.
         sqlite3* db = nullptr;
         sqlite3_open((h + "/registry.db").c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE notes (body TEXT)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return h;
     },
     "registry.db", "is not a registry hive: another program's database", 4},
    {"our hive cut short",
     [](const std::string& h) {
         OurHive(400);
         std::string b = TempHome::ReadBytes(h + "/registry.db");
         // Half the size, rounded down to a multiple of 4096: 45056 bytes would give 22528 and
         // then 20480. The start of the file survives, so it still looks like a hive but lacks its
         // later part.
         TempHome::WriteBytes(h + "/registry.db", b.substr(0, b.size() / 2 / 4096 * 4096));
         return h;
     },
     "registry.db", "is damaged", 3},
    {"a folder in place of its log",
     [](const std::string& h) {
         OurHive(0);
         // The hive itself is sound here; the folder occupies the name SQLite uses for the
         // write-ahead log, and the message must name that path.
         mkdir((h + "/registry.db-wal").c_str(), 0700);
         return h;
     },
     "registry.db-wal", "is damaged", 3},
    {"a link in its place",
     [](const std::string& h) {
         // The link's target does not exist. Opening the hive through it could create
         // elsewhere.db, which the test checks has not happened.
         symlink((h + "/elsewhere.db").c_str(), (h + "/registry.db").c_str());
         return h;
     },
     "registry.db", "is not a registry hive: a symbolic link", 4},
    {"a file in place of the settings folder",
     [](const std::string& h) {
         // A plain file stands where a parent folder is needed, so settings/vitrel can be neither
         // found nor made.
         TempHome::WriteBytes(h + "/settings", "not a folder");
         return h + "/settings/vitrel";
     },
     "settings/vitrel", "The settings folder", 2},
};

class UnusableHive : public Vtreg, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableHive, IsNamedInTheMessageAndTheStatusAndLeftAsItIs)
{
    const Unusable& c = GetParam();
    // This runs while VT_HOME still points at home, because some cases write a good hive there
    // first.
    const std::string dir = c.make(home);
    setenv("VT_HOME", dir.c_str(), 1);
    const std::string file = PathOf(c.file);
    // False for the folder, the dangling link and the path below a plain file; in those cases only
    // the listing is compared.
    const bool isFile = std::filesystem::is_regular_file(file);
    const std::string before = isFile ? ReadBytes(file) : "";
    const auto listing = [&] {
        std::vector<std::string> names;
        // Directory order is unspecified, hence the sort before comparing.
        for (const auto& e : std::filesystem::directory_iterator(home))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken after the case is set up, so a hive moved aside or a new file left next to it shows up
    // as a difference.
    const std::vector<std::string> filesBefore = listing();
    for (const char* args : {"query 'HKCU\\Software\\A'",
                             "add 'HKCU\\Software\\A' /v N /t REG_DWORD /d 7 /f"}) {
        Result run = Vt(args);
        EXPECT_EQ(run.code, c.status) << args << "\n" << run.out;
        EXPECT_NE(run.out.find("ERROR: "), std::string::npos) << args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << args << "\n" << run.out;
        EXPECT_NE(run.out.find(file), std::string::npos) << args << "\n" << run.out;
        // An unusable hive must not pass for a missing key, which would hide the trouble from the
        // user.
        EXPECT_EQ(run.out.find("unable to find"), std::string::npos) << args << "\n" << run.out;
    }
    if (isFile) {
        EXPECT_TRUE(ReadBytes(file) == before) << "the file was changed";
    }
    EXPECT_EQ(listing(), filesBefore);
    EXPECT_FALSE(std::filesystem::exists(PathOf("elsewhere.db"))) << "made through the link";
    setenv("VT_HOME", home.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Hives, UnusableHive, ::testing::ValuesIn(unusable), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so "a link in its place" becomes
    // a_link_in_its_place. The cast keeps isalnum within its defined range.
    for (const char* c = info.param.what; *c; c++)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// Another program holds the hive: an add waits as the program would, then says the hive is
// locked; a query reads it meanwhile.
TEST_F(Vtreg, AHiveHeldByAnotherProgramIsNamedAsLocked)
{
    OurHive(0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf("registry.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. The delete is never committed, so other
    // connections still see N0, and the query below finds it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM vt_values", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    Result add = Vt("add 'HKCU\\Software\\A' /v N0 /t REG_DWORD /d 7 /f");
    EXPECT_EQ(add.code, 5) << add.out;
    EXPECT_NE(add.out.find("is locked by another program"), std::string::npos) << add.out;
    EXPECT_NE(add.out.find(PathOf("registry.db")), std::string::npos) << add.out;
    Result query = Vt("query 'HKCU\\Software\\A' /v N0");
    EXPECT_EQ(query.code, 0) << query.out;
    // Undoes the delete and releases the lock.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// A hive on a file system mounted read-only: its message says so.
TEST_F(Vtreg, AHiveOnAReadOnlyFileSystemIsNamedAsReadOnly)
{
    const std::string dir = PathOf("small");
    smallfs::InChild(dir, "256k", [&] {
        setenv("VT_HOME", dir.c_str(), 1);
        // The hive has to be made while the file system can still be written; only then is it
        // remounted.
        ASSERT_EQ(Vt("add 'HKCU\\Software\\A' /v N /t REG_DWORD /d 7 /f").code, 0);
        ASSERT_TRUE(smallfs::RemountReadOnly(dir));
        // Even the query is expected to fail with status 6 here, not to show the stored value.
        for (const char* args : {"query 'HKCU\\Software\\A'",
                                 "add 'HKCU\\Software\\A' /v N /t REG_DWORD /d 8 /f"}) {
            Result run = Vt(args);
            EXPECT_EQ(run.code, 6) << args << "\n" << run.out;
            EXPECT_NE(run.out.find("is read-only"), std::string::npos) << args << "\n" << run.out;
            EXPECT_NE(run.out.find(dir + "/registry.db"), std::string::npos) << args << "\n" << run.out;
        }
    });
}

}  // namespace
