// The registry hive: keys and values as the program relies on them, two processes at
// once, and hives that must not be touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/hive.h"
#include "platform/turn.h"
#include "platform/winapi.h"
#include "tests/store/home.h"
#include "tests/store/smallfs.h"

namespace {

// Fixture for the tests that work through key handles. Its helpers check the result code
// themselves, so a test can chain registry calls and look at the values alone. The calls work on
// the hive in the folder that VT_HOME names at the time, which is why tests that change VT_HOME
// close the hive first.
class Registry : public TempHome {
protected:
    // A failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value. The test then goes on with whatever key came back, null if the call wrote none, so a
    // test that depends on the key checks it again.
    HKEY Create(HKEY parent, const char* path, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        DWORD d = 0;
        EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, &d),
                  ERROR_SUCCESS);
        if (disposition)
            *disposition = d;
        return key;
    }
    // The ASSERT here leaves SetDword, not the calling test: a failed write is reported and the
    // test runs on.
    static void SetDword(HKEY key, const char* name, DWORD v)
    {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
                  ERROR_SUCCESS);
    }
    // Reads a value into four bytes. The result code goes to rc when a caller wants it; without
    // rc, a failed read shows as a wrong number.
    static DWORD GetDword(HKEY key, const char* name, LONG* rc = nullptr)
    {
        // The preset is a number that no test stores, so a query that fails and leaves v alone
        // cannot pass for a stored value. The stored type is not checked here, and a value longer
        // than four bytes gives ERROR_MORE_DATA through rc.
        DWORD v = 0xDEADBEEF, size = 4, type = 0;
        LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
        if (rc)
            *rc = r;
        return v;
    }
};

TEST_F(Registry, CreatesMissingKeysAlongThePathAndOpensExistingOnesWithoutRegardToCase)
{
    DWORD disposition = 0;
    HKEY deep = Create(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel\\Hiscore\\NormalMode",
                       &disposition);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    SetDword(deep, "Begin1", 500);

    // The case differs in each part of the path, and below in the value name too. A lookup that
    // heeded case would create a second tree and report REG_CREATED_NEW_KEY.
    HKEY again = Create(HKEY_CURRENT_USER, "SOFTWARE\\corvane\\VITREL\\hiscore\\normalmode",
                        &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(GetDword(again, "BEGIN1"), 500u);

    // The intermediate key exists and holds the subkey, but no values of its own.
    HKEY root = Create(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    HKEY hiscore = Create(root, "Hiscore", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    std::vector<VtRegValue> values;
    ASSERT_EQ(VtRegListValues(hiscore, &values), ERROR_SUCCESS);
    EXPECT_TRUE(values.empty());
    // A sibling with the same value name is another value.
    HKEY challenge = Create(hiscore, "ChallengeMode", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The code tells a missing value from a stored one; the number GetDword returns is of no use
    // here. The sibling was made a moment ago, so it must not find the Begin1 that belongs to
    // NormalMode.
    LONG rc = 0;
    GetDword(challenge, "Begin1", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    for (HKEY k : {deep, again, root, hiscore, challenge})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(Registry, ValuesComeBackWithTheirTypeAndBytes)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    // Several entries do not fit their type on purpose: a REG_SZ without its zero, a REG_DWORD of
    // one byte, an empty string, a blob with zeros at both ends. The hive must give back what it
    // was given, with no terminator added, no padding to four bytes and no stop at a zero.
    // Explicit lengths keep the zeros inside the literals.
    const std::vector<Case> cases = {
        {"Number", REG_DWORD, std::string("\xF6\xFF\xFF\xFF", 4)},  // -10 as two's complement
        {"Text", REG_SZ, std::string("C:\\\x83\x7B\x83\x5E\x83\x93.BMP", 13) + '\0'},
        {"NoZero", REG_SZ, "ABC"},
        {"Short", REG_DWORD, std::string("\x07", 1)},
        {"Blob", REG_BINARY, std::string("\0\x01\xFF\0", 4)},
        {"Odd", 11, std::string(300, '\x5A')},
        {"Empty", REG_SZ, ""},
    };
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type,
                                 reinterpret_cast<const BYTE*>(c.bytes.data()),
                                 static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS)
            << c.name;
    VtRegCloseHive();  // nothing is kept in memory: the file holds it all
    // The handle was made before the hive was closed and is used again here, so a handle has to
    // outlast the connection and the query has to open the file anew.
    for (const Case& c : cases) {
        // The buffer is larger than the longest entry, 300 bytes, so the size that comes back must
        // be the stored one and not the 512 passed in. The preset type would show up if the query
        // left it unwritten.
        std::vector<BYTE> buffer(512, 0xCC);
        DWORD type = 0xFFFF, size = static_cast<DWORD>(buffer.size());
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, buffer.data(), &size),
                  ERROR_SUCCESS)
            << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size), c.bytes) << c.name;
        // Size only, no buffer.
        DWORD needed = 0;
        // With no buffer the call succeeds and reports the length, instead of failing with
        // ERROR_MORE_DATA as it does for a buffer that is too small.
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, nullptr, &needed),
                  ERROR_SUCCESS);
        EXPECT_EQ(needed, c.bytes.size());
    }
    // A rewrite replaces type and data.
    SetDword(key, "Text", 3);
    DWORD type = 0, v = 0, size = 4;
    // The old text took 14 bytes. Had any of it survived the rewrite, this four-byte query would
    // fail or return the old type. The name in lower case shows that the rewrite and the query
    // reach the same value.
    EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(v, 3u);
}

TEST_F(Registry, ATooSmallBufferFailsWithMoreDataAndCopiesNothing)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    // Sixteen characters and the closing zero, so sizeof gives 17 and that is the length stored.
    const char text[] = "LONGER THAN FOUR";
    ASSERT_EQ(RegSetValueExA(key, "Level", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             sizeof text),
              ERROR_SUCCESS);
    BYTE buffer[8];
    std::memset(buffer, 0xCC, sizeof buffer);
    // The call is told of four bytes although eight are there. Checking all eight afterwards
    // catches both a partial copy into the announced part and a write beyond it. The size comes
    // back as 17, which is what a caller needs in order to try again with enough room.
    DWORD size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Level", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    for (BYTE b : buffer)
        EXPECT_EQ(b, 0xCC);
    // Exactly the stored size fits.
    std::vector<BYTE> exact(sizeof text);
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, "Level", nullptr, &type, exact.data(), &size), ERROR_SUCCESS);
}

TEST_F(Registry, NullAndClosedKeysFail)
{
    DWORD v = 1, size = 4;
    EXPECT_NE(RegQueryValueExA(nullptr, "X", nullptr, nullptr, reinterpret_cast<BYTE*>(&v),
                               &size),
              ERROR_SUCCESS);
    EXPECT_NE(RegSetValueExA(nullptr, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
    // Starts as a non-null pointer, so the check for null below passes only if the failing call
    // wrote the null itself. Code that ignores the result then holds a null key and not a stale
    // one.
    HKEY out = reinterpret_cast<HKEY>(1);
    EXPECT_NE(RegCreateKeyExA(nullptr, "A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(out, nullptr);
    HKEY key = Create(HKEY_CURRENT_USER, "A");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle must still be recognised as closed: the second close gets its own error
    // code, and a write through the handle fails too.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_NE(RegSetValueExA(key, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
}

// Runs fn in a child process and returns its exit status.
template <typename Fn>
pid_t Spawn(Fn fn)
{
    // The child is a copy of the test process, with its fixture and its VT_HOME, so it works on
    // the same hive file. Only the parent returns from here; the child ends inside the branch
    // below.
    pid_t pid = fork();
    if (pid == 0) {
        VtRegCloseHive();  // the child opens its own connection
        // _exit skips exit handlers and static destructors, so the child runs none of the test
        // program's own ending. It also means that the child's writes must be in the hive by the
        // time the calls return.
        _exit(fn());
    }
    return pid;
}

// Waits for the child and reaps it. A child ended by a signal gives 128, which no child body here
// returns, so a crash cannot be taken for one of the numbered failures.
int ExitCode(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST_F(Registry, ARunningCopySeesTheOtherCopysWritesAtQueryTime)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Shared");
    SetDword(key, "PositionX", 1);
    // Reading the value once before the child writes matters: if the hive kept values in memory
    // after a read, the second read below would still give 1.
    EXPECT_EQ(GetDword(key, "PositionX"), 1u);
    pid_t child = Spawn([] {
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "software\\shared", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
            return 1;
        // The child's exit code says which step failed: 1 for opening the key, 2 for the write.
        DWORD v = 2;
        return RegSetValueExA(k, "PositionX", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) ==
                       ERROR_SUCCESS
                   ? 0
                   : 2;
    });
    // Waiting for the child puts its write before the read that follows, so the result does not
    // depend on timing.
    ASSERT_EQ(ExitCode(child), 0);
    EXPECT_EQ(GetDword(key, "PositionX"), 2u);  // same handle, same connection
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    // Four writers with 150 values each make 600 names in one key. A write lost to a lock conflict
    // shows as exit code 2 or as a smaller count.
    constexpr int kWriters = 4, kValues = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; w++)
        children.push_back(Spawn([w] {
            HKEY k = nullptr;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
                return 1;
            for (int i = 0; i < kValues; i++) {
                std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
                // The number carries both writer and index, as in 2037 for W2_37. With fewer than
                // 1000 values per writer no two are equal, so a value stored under the wrong name
                // would be noticed.
                DWORD v = static_cast<DWORD>(w * 1000 + i);
                if (RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v),
                                   4) != ERROR_SUCCESS)
                    return 2;
            }
            return 0;
        }));
    for (pid_t c : children)
        ASSERT_EQ(ExitCode(c), 0);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Race");
    std::vector<VtRegValue> values;
    ASSERT_EQ(VtRegListValues(key, &values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), static_cast<size_t>(kWriters * kValues));
    // Samples indexes 0, 37, 74, 111 and 148 of each writer. The count above has already shown
    // that no name is missing; this shows that the names hold the right numbers, again looked up
    // in the other case.
    for (int w = 0; w < kWriters; w++)
        for (int i = 0; i < kValues; i += 37) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(GetDword(key, name.c_str()), static_cast<DWORD>(w * 1000 + i)) << name;
        }
}

// Makes a sound SQLite database that has none of the hive's tables, and returns its bytes for
// callers that go on to damage it. The database is closed before the read, so the file is
// complete.
std::string ForeignDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return TempHome::ReadBytes(path);
}

// Our hive at path (in the data folder), holding Software\Kept\V = 5 and n more values,
// closed: its log folded into it.
void OurHive(const std::string& path, DWORD n)
{
    const std::string dir = path.substr(0, path.rfind('/'));
    // Copied into a string at once, because the setenv below may make the pointer from getenv
    // invalid.
    const std::string home = std::getenv("VT_HOME");
    setenv("VT_HOME", dir.c_str(), 1);
    // Closes whatever hive is open, so that the next call opens one under the new VT_HOME. Without
    // this the values could go into the hive that was open before.
    VtRegCloseHive();
    HKEY key = nullptr;
    DWORD v = 5;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    for (DWORD i = 0; i < n; i++) {
        std::string name = "Value" + std::to_string(i);
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4);
    }
    RegCloseKey(key);
    // This has to come before VT_HOME is set back. It finishes the file for the caller to damage
    // or link to, and makes the next registry call open the hive of the restored folder.
    VtRegCloseHive();
    setenv("VT_HOME", home.c_str(), 1);
}

// Sorted, because a directory iterator gives names in no fixed order and the tests compare two
// listings with ==.
std::vector<std::string> Listing(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The local time as a name kept aside spells it. The fields run from year to second at fixed
// width, so comparing two stamps as strings compares them in time.
std::string Stamp()
{
    char text[32];
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "another
// program's database" becomes another_program_s_database. Two descriptions that differ only in
// punctuation would collide.
std::string TestName(const char* what)
{
    std::string name;
    for (const char* c = what; *c; c++)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// vtreg's way: a hive that cannot be used is left as it is, and only the calls tell.
struct LeavingDamagedHives {
    LeavingDamagedHives() { VtRegMoveAsideDamaged(false); }
    // Runs even when an ASSERT leaves the test early, so the tests after it find the program's way
    // in force again.
    ~LeavingDamagedHives() { VtRegMoveAsideDamaged(true); }
};

// Hives that are damaged or not ours: the program moves the file at fault aside and goes on
// with a fresh hive; vtreg leaves it exactly as it was, and names the fault.
struct BadHive {
    const char* what;
    void (*make)(const std::string& path);
    const char* moved;  // the file at fault: the hive, or one beside it
    const char* tag;    // what its new name says
    VtHiveFault fault;
};
// GoogleTest finds this by argument lookup and uses it in its messages; without it a parameter
// would be printed as raw bytes.
void PrintTo(const BadHive& hive, std::ostream* os) { *os << hive.what; }

// The faults divide on what the file still shows of itself. Without a whole SQLite header, or with
// another program's tables, it is not a hive. With the header in place but the contents unreadable
// or missing, it is damaged. The last entry has a good hive and a bad file beside it, so the file
// at fault is not the hive.
const BadHive badHives[] = {
    {"text", [](const std::string& p) { TempHome::WriteBytes(p, "[VITR]\r\nXPOS=3\r\n"); },
     "registry.db", "not-a-hive", VtHiveFault::NotAHive},
    {"random bytes",
     [](const std::string& p) {
         // A fixed pattern, 3, 10, 17 and so on, stands in for random bytes so that each run sees
         // the same file. It does not begin with SQLite's signature.
         std::string b(4096, '\0');
         for (size_t i = 0; i < b.size(); i++)
             b[i] = static_cast<char>(i * 7 + 3);
         TempHome::WriteBytes(p, b);
     },
     "registry.db", "not-a-hive", VtHiveFault::NotAHive},
    {"truncated header", [](const std::string& p) { TempHome::WriteBytes(p, "SQLite for"); },
     "registry.db", "not-a-hive", VtHiveFault::NotAHive},
    {"another program's database", [](const std::string& p) { ForeignDatabase(p); },
     "registry.db", "not-a-hive", VtHiveFault::NotAHive},
    {"damaged database",
     [](const std::string& p) {
         std::string b = ForeignDatabase(p);
         // The first 100 bytes are SQLite's file header and are kept, so the file is still
         // recognised as a database and only its contents are unreadable.
         for (size_t i = 100; i < b.size(); i++)
             b[i] = static_cast<char>(0xA5);
         TempHome::WriteBytes(p, b);
     },
     "registry.db", "damaged", VtHiveFault::Damaged},
    {"our hive with damaged pages",
     [](const std::string& p) {
         // The 400 values spread the hive over several pages, so damage to the last one leaves the
         // first pages readable.
         OurHive(p, 400);
         std::string b = TempHome::ReadBytes(p);
         // The last page's header: the keys still open, the values are damaged.
         std::memset(&b[b.size() - 4096], 0x5A, 8);
         TempHome::WriteBytes(p, b);
     },
     "registry.db", "damaged", VtHiveFault::Damaged},
    {"our hive cut short",
     [](const std::string& p) {
         OurHive(p, 400);
         std::string b = TempHome::ReadBytes(p);
         // Half the size, rounded down to whole 4096-byte pages: from 5 pages, 20480 bytes, half
         // is 10240 and the cut falls at 8192. The pages that remain are intact, and what gives
         // the file away is that pages are missing.
         TempHome::WriteBytes(p, b.substr(0, b.size() / 2 / 4096 * 4096));
     },
     "registry.db", "damaged", VtHiveFault::Damaged},
    {"a folder in place of its log",
     [](const std::string& p) {
         OurHive(p, 0);
         // The hive itself is sound, but SQLite cannot open its log where a folder stands.
         mkdir((p + "-wal").c_str(), 0700);
     },
     "registry.db-wal", "damaged", VtHiveFault::Damaged},
};

// Each entry of badHives goes through both tests below, once in the program's way and once in
// vtreg's.
class DamagedHive : public Registry, public ::testing::WithParamInterface<BadHive> {};

TEST_P(DamagedHive, IsMovedAsideByTheProgramAndAFreshHiveSaves)
{
    const BadHive& c = GetParam();
    const std::string path = PathOf("registry.db"), moved = PathOf(c.moved);
    c.make(path);
    const bool isDir = std::filesystem::is_directory(moved);
    const std::string before = isDir ? "" : ReadBytes(moved);
    const std::vector<std::string> filesBefore = Listing(home);
    // Taken before the first registry call, with a second stamp after the last, so the time in the
    // new name must lie between the two.
    const std::string from = Stamp();

    ::testing::internal::CaptureStderr();
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel");
    DWORD level = 2;
    EXPECT_EQ(RegSetValueExA(key, "Level", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), 4),
              ERROR_SUCCESS);
    // Closing and reading again proves that the fresh hive reached the disk. It is also a second
    // opening, which must find nothing to move: the checks below allow one file kept aside and one
    // line of output.
    VtRegCloseHive();
    EXPECT_EQ(GetDword(key, "Level"), 2u) << "saved in the hive";
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string to = Stamp();

    // Beside it, under its name with what was wrong and when; whole.
    const std::regex asideName(std::string(c.moved) + "\\." + c.tag + "-([0-9]{8}-[0-9]{6})");
    std::vector<std::string> aside;
    std::smatch m;
    for (const std::string& f : Listing(home))
        if (std::regex_match(f, m, asideName)) {
            aside.push_back(f);
            EXPECT_GE(m[1].str(), from) << f;
            EXPECT_LE(m[1].str(), to) << f;
        }
    // Exactly one: none would mean the file was lost or renamed in another form, two that the
    // fresh hive was moved aside as well.
    ASSERT_EQ(aside.size(), 1u) << ::testing::PrintToString(Listing(home));
    const std::string kept = PathOf(aside[0]);
    if (isDir) {
        EXPECT_TRUE(std::filesystem::is_directory(kept));
    } else {
        // Compared inside EXPECT_TRUE so that a failure prints this message and not two whole
        // binary files.
        EXPECT_TRUE(ReadBytes(kept) == before) << "the file kept aside was changed";
    }
    // The moved file's own name is excused, since it may be gone or taken by a fresh file.
    // Whatever else was in the folder must still be there.
    for (const std::string& f : filesBefore)
        EXPECT_TRUE(f == c.moved || std::filesystem::exists(PathOf(f))) << f << " is gone";
    // Said in one line, naming both.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The space after the name matters. The name kept aside begins with the old one, so without
    // the space it would satisfy this check on its own.
    EXPECT_NE(said.find(moved + " "), std::string::npos) << said;
    EXPECT_NE(said.find(kept), std::string::npos) << said;
    // A hive beside a bad log keeps its values.
    if (c.moved != std::string("registry.db")) {
        // OurHive stored V = 5. Setting the log aside must not cost the settings that are in the
        // hive.
        EXPECT_EQ(GetDword(Create(HKEY_CURRENT_USER, "Software\\Kept"), "V"), 5u);
    }
}

TEST_P(DamagedHive, IsLeftAsItIsByVtregWithItsFaultNamed)
{
    const BadHive& c = GetParam();
    // Must be in force before the first registry call, since it is the opening of the hive that
    // would move the file.
    LeavingDamagedHives vtreg;
    const std::string path = PathOf("registry.db"), moved = PathOf(c.moved);
    c.make(path);
    const bool isDir = std::filesystem::is_directory(moved);
    const std::string before = isDir ? "" : ReadBytes(moved);
    const std::vector<std::string> filesBefore = Listing(home);

    ::testing::internal::CaptureStderr();
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(key, nullptr);
    // Taken right after the failing create, before another call has a chance to record something
    // else.
    const VtHiveTrouble trouble = VtRegLastTrouble();
    EXPECT_EQ(trouble.fault, c.fault);
    EXPECT_EQ(trouble.file, moved);
    DWORD v = 1;
    // The predefined root key needs no create call, so this is a second way into the hive, and it
    // must be refused as well.
    EXPECT_NE(RegSetValueExA(HKEY_CURRENT_USER, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v),
                             4),
              ERROR_SUCCESS);
    // Closed before the output and the files are looked at, so anything the close might print or
    // leave behind counts too.
    VtRegCloseHive();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (!isDir) {
        EXPECT_TRUE(ReadBytes(moved) == before) << "the file was changed";
    }
    EXPECT_EQ(Listing(home), filesBefore);  // no journal or log file left beside it
}

INSTANTIATE_TEST_SUITE_P(Hives, DamagedHive, ::testing::ValuesIn(badHives),
                         [](const auto& info) { return TestName(info.param.what); });

// What no hive can be: a folder, or a link in the place of the hive or of a file beside it.
// Nothing is opened through it or made at its target, in either way; the program says once
// that it cannot use it.
struct Unusable {
    const char* what;
    void (*make)(const std::string& home);
    const char* file;    // the one at fault
    // Null for the folder, the one entry that is no link. The test uses that to decide what must
    // still be standing at the end.
    const char* target;  // where a link leads, below the home folder
};
void PrintTo(const Unusable& u, std::ostream* os) { *os << u.what; }

// The links cover the hive, its log and its shared memory, with targets that exist and targets
// that do not. A dangling link is the case in which an ordinary open for writing would create the
// file at the far end.
const Unusable unusable[] = {
    {"a folder", [](const std::string& h) { mkdir((h + "/registry.db").c_str(), 0700); },
     "registry.db", nullptr},
    {"a dangling link",
     [](const std::string& h) { symlink((h + "/elsewhere/registry.db").c_str(), (h + "/registry.db").c_str()); },
     "registry.db", "elsewhere/registry.db"},
    {"a link to a hive elsewhere",
     [](const std::string& h) {
         OurHive(h + "/elsewhere/registry.db", 3);
         symlink((h + "/elsewhere/registry.db").c_str(), (h + "/registry.db").c_str());
     },
     "registry.db", "elsewhere/registry.db"},
    {"a dangling link in place of its log",
     [](const std::string& h) {
         // The hive is sound here, and the link beside it is enough to refuse the whole.
         OurHive(h + "/registry.db", 0);
         symlink((h + "/elsewhere/log").c_str(), (h + "/registry.db-wal").c_str());
     },
     "registry.db-wal", "elsewhere/log"},
    {"a dangling link in place of its shared memory",
     [](const std::string& h) {
         symlink((h + "/elsewhere/shm").c_str(), (h + "/registry.db-shm").c_str());
     },
     "registry.db-shm", "elsewhere/shm"},
};

// The bool chooses the way: true for the program's, false for vtreg's. With five entries that
// makes ten runs.
class UnusableHive : public Registry,
                     public ::testing::WithParamInterface<std::tuple<Unusable, bool>> {};

TEST_P(UnusableHive, IsNeitherFollowedNorChangedAndGivesNullKeys)
{
    const auto& [c, program] = GetParam();
    // Holds the vtreg setting to the end of the test, and stays empty in the program's runs.
    std::optional<LeavingDamagedHives> vtreg;
    if (!program)
        vtreg.emplace();
    // Made before the entry, because OurHive writes into it, and because a dangling link can only
    // give rise to a file when its target's folder exists.
    ASSERT_EQ(mkdir(PathOf("elsewhere").c_str(), 0700), 0);
    c.make(home);
    const std::string target = c.target ? PathOf(c.target) : "";
    // exists follows links, so it is false for a dangling one, and there are then no bytes to
    // compare later.
    const bool targetThere = c.target && std::filesystem::exists(target);
    const std::string targetBefore = targetThere ? ReadBytes(target) : "";
    const std::vector<std::string> filesBefore = Listing(home);
    const std::vector<std::string> elsewhereBefore = Listing(PathOf("elsewhere"));

    ::testing::internal::CaptureStderr();
    // Twice, because the second call must fail like the first, while the program's message must
    // still appear once.
    for (int call = 0; call < 2; call++) {
        HKEY key = reinterpret_cast<HKEY>(1);
        EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(key, nullptr);
    }
    const VtHiveTrouble trouble = VtRegLastTrouble();
    VtRegCloseHive();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(trouble.fault, VtHiveFault::NotAHive);
    EXPECT_EQ(trouble.file, PathOf(c.file));
    if (program) {
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(PathOf(c.file)), std::string::npos) << said;
        EXPECT_NE(said.find("will not be saved"), std::string::npos) << said;
    } else {
        EXPECT_EQ(said, "");
    }
    EXPECT_EQ(Listing(home), filesBefore);
    EXPECT_EQ(Listing(PathOf("elsewhere")), elsewhereBefore) << "made at the link's target";
    if (targetThere) {
        EXPECT_TRUE(ReadBytes(target) == targetBefore) << "written through the link";
    }
    // lstat looks at the link itself, where stat would follow it or fail on a dangling one. An
    // entry with a target must still be a link, one without must not be.
    struct stat st;
    ASSERT_EQ(lstat(PathOf(c.file).c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.target != nullptr);
    if (!c.target) {
        // A database or log made inside the folder would not show in the listing of the home
        // folder, so the folder is looked into as well.
        EXPECT_TRUE(std::filesystem::is_empty(PathOf(c.file)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hives, UnusableHive, ::testing::Combine(::testing::ValuesIn(unusable), ::testing::Bool()),
    [](const auto& info) {
        return TestName(std::get<0>(info.param).what) +
               (std::get<1>(info.param) ? "_program" : "_vtreg");
    });

// A data folder whose path holds bytes that mean something in a URI, or that are not UTF-8:
// the hive is written, closed, and read again from a fresh open in another process and in
// this one, every run alike.
struct OddFolder {
    const char* what;
    std::string (*path)(const std::string& home);
};
void PrintTo(const OddFolder& f, std::ostream* os) { *os << f.what; }

class HiveInAnyFolder : public Registry, public ::testing::WithParamInterface<OddFolder> {};

TEST_P(HiveInAnyFolder, IsReadBackOnEveryLaterRun)
{
    const std::string dir = GetParam().path(home);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
    setenv("VT_HOME", dir.c_str(), 1);
    // Closed before the first fork, so the children begin without an open connection and find the
    // hive through VT_HOME.
    VtRegCloseHive();
    for (DWORD run = 1; run <= 3; run++) {
        // A run of the program: opens the hive, reads what the last run left, writes, exits.
        pid_t child = fork();
        if (child == 0) {
            HKEY k = nullptr;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Odd", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
                _exit(1);
            DWORD last = 0, size = 4;
            LONG rc = RegQueryValueExA(k, "Run", nullptr, nullptr, reinterpret_cast<BYTE*>(&last),
                                       &size);
            // The first run has nothing to find. From the second on, the value must be what the
            // run before wrote: run 3 expects 2. A folder name read in two ways would lose it
            // between runs.
            if (run > 1 && (rc != ERROR_SUCCESS || last != run - 1))
                _exit(2);
            if (RegSetValueExA(k, "Run", 0, REG_DWORD, reinterpret_cast<BYTE*>(&run), 4) !=
                ERROR_SUCCESS)
                _exit(3);
            // A normal exit with its exit handlers, as the program ends; the failures above leave
            // through _exit with a number of their own.
            std::exit(0);
        }
        ASSERT_EQ(ExitCode(child), 0) << "run " << run;
    }
    struct stat st;
    // Reading back alone would also succeed if the hive were written and read at the same wrong
    // place. If "?mode=ro" were taken for a query, for instance, the path would end at "why".
    EXPECT_EQ(stat((dir + "/registry.db").c_str(), &st), 0) << "the hive is in the folder itself";
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Odd");
    EXPECT_EQ(GetDword(key, "Run"), 3u);
    DWORD v = 4;
    EXPECT_EQ(RegSetValueExA(key, "Run", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
    VtRegCloseHive();
    EXPECT_EQ(GetDword(key, "Run"), 4u);
}

// Taken as a URI, "%41" would turn into "A", "#1" would be cut off as a fragment, and a leading
// double slash would make the first folder a host name. The bytes that are not UTF-8 must reach
// the file system unchanged.
INSTANTIATE_TEST_SUITE_P(
    Folders, HiveInAnyFolder,
    ::testing::Values(
        OddFolder{"leading double slash", [](const std::string& h) { return "/" + h + "/a"; }},
        OddFolder{"percent", [](const std::string& h) { return h + "/100%41"; }},
        OddFolder{"question mark", [](const std::string& h) { return h + "/why?mode=ro"; }},
        OddFolder{"hash", [](const std::string& h) { return h + "/#1"; }},
        OddFolder{"spaces", [](const std::string& h) { return h + "/ my  settings "; }},
        OddFolder{"not UTF-8", [](const std::string& h) { return h + "/\xFF\xFE\x83\x7B\x80"; }},
        OddFolder{"all at once", [](const std::string& h) { return "/" + h + "/%2F?#a b\xC0"; }}),
    [](const ::testing::TestParamInfo<OddFolder>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; c++)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// A missing file gives -1 and an empty one 0, so a test for "at most 0" accepts both.
off_t SizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The number of values a reader finds when it opens the hive by name (flags as given).
long long CountValues(const std::string& name, int flags)
{
    sqlite3* db = nullptr;
    // Stays -1 when the hive cannot be opened or has no vt_values table, so a failed read is not
    // mistaken for an empty hive, which gives 0.
    long long n = -1;
    if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM vt_values", -1, &q, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            n = sqlite3_column_int64(q, 0);
        // Finalizing a null statement does nothing, so this is right after a failed prepare too.
        // The close stands outside the branch because SQLite usually hands out a connection even
        // when opening fails.
        sqlite3_finalize(q);
    }
    sqlite3_close_v2(db);
    return n;
}

// The values stored in registry.db itself, its log left out.
long long ValuesInHiveFile(const std::string& path)
{
    // With immutable=1 SQLite takes the file as unchanging and does not look at its log. Values
    // still waiting in the log are therefore not counted, which is how a test can tell whether the
    // log was folded in.
    return CountValues("file:" + path + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

// The values another copy sees in the hive now, its log included.
long long ValuesInHive(const std::string& path)
{
    // A separate connection sees what has been committed, in the file or in the log, and nothing
    // of a transaction still open elsewhere.
    return CountValues(path, SQLITE_OPEN_READONLY);
}

TEST_F(Registry, TheLogStaysSmallWhileWritingAndIsFoldedIntoTheHiveAtExit)
{
    constexpr int kValues = 4000;
    const std::string hivePath = PathOf("registry.db"), log = hivePath + "-wal";
    // Carries the largest log size back to the parent, as an exit code has no room for it.
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    if (child == 0) {
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Log", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr) != ERROR_SUCCESS)
            _exit(1);
        off_t largest = 0;
        std::string data(200, 'd');
        for (int i = 0; i < kValues; i++) {
            std::string name = "V" + std::to_string(i);
            if (RegSetValueExA(k, name.c_str(), 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>(data.data()), 200) != ERROR_SUCCESS)
                _exit(2);
            // Measured after each write, as the log is gone by the time the child has ended and
            // its greatest size can only be seen on the way.
            largest = std::max(largest, SizeOf(log));
        }
        if (write(pipeFd[1], &largest, sizeof largest) != sizeof largest)
            _exit(3);
        std::exit(0);  // the program's normal end
    }
    // The parent gives up its own writing end, so if the child fails before it writes, the read
    // below ends at once and does not wait for ever.
    close(pipeFd[1]);
    off_t largest = -1;
    ASSERT_EQ(read(pipeFd[0], &largest, sizeof largest), static_cast<ssize_t>(sizeof largest));
    close(pipeFd[0]);
    ASSERT_EQ(ExitCode(child), 0);
    // Shows that the log was there and was measured; a wrong name would give -1 throughout and
    // pass the upper limit.
    EXPECT_GT(largest, 0);
    // If each write adds at least one page of 4096 bytes, 4000 writes come to over 16 MB, so the
    // limit of 1126400 bytes can hold only when the log is reused along the way.
    EXPECT_LE(largest, 1100 * 1024) << "the log grew to " << largest << " bytes";
    EXPECT_LE(SizeOf(log), 0) << "a log is left beside the hive";
    EXPECT_EQ(ValuesInHiveFile(hivePath), kValues);
}

TEST_F(Registry, WritesOfATurnAreSavedTogetherWhenItEndsAndSurviveAKill)
{
    const std::string hivePath = PathOf("registry.db");
    // Made before the fork so that both sides share it. The child writes and reports, the parent
    // counts and answers, the child ends the turn and reports again, and the parent counts once
    // more. Neither side relies on delays.
    Handshake talk;
    pid_t child = fork();
    if (child == 0) {
        vt::LoopEndsTurns();
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Turn", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr) != ERROR_SUCCESS)
            _exit(1);
        // Ends the turn that made the key, so the 50 values below form a turn of their own.
        vt::EndTurn();
        for (DWORD i = 0; i < 50; i++) {
            std::string name = "S" + std::to_string(i);
            if (RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4) !=
                ERROR_SUCCESS)
                _exit(2);
        }
        // This copy reads its own writes at once.
        DWORD v = 0, size = 4;
        if (RegQueryValueExA(k, "S49", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) !=
                ERROR_SUCCESS ||
            v != 49)
            _exit(3);
        if (!talk.TellParent() || !talk.HearParent())
            _exit(4);
        vt::EndTurn();  // the calls have returned to the loop
        if (!talk.TellParent())
            _exit(5);
        // Keeps the child alive, with its hive open, until the parent kills it. SIGKILL runs no
        // handler, so only what the ended turn has saved can be found afterwards.
        pause();  // killed here
        _exit(6);
    }
    ASSERT_TRUE(talk.HearChild());
    // The 0 means that the table was read and held no values; a hive that could not be read would
    // give -1.
    EXPECT_EQ(ValuesInHive(hivePath), 0) << "another copy sees a turn half done";
    ASSERT_TRUE(talk.TellChild());
    ASSERT_TRUE(talk.HearChild());
    EXPECT_EQ(ValuesInHive(hivePath), 50) << "another copy sees the turn once it has ended";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Turn");
    // The value is the number in the name: for "S17", atoi reads from the second character and
    // gives 17.
    for (const char* name : {"S0", "S17", "S49"})
        EXPECT_EQ(GetDword(key, name), static_cast<DWORD>(std::atoi(name + 1))) << name;
}

// What a turn gathered and the program's normal end did not see ended is saved at exit.
TEST_F(Registry, AnExitSavesTheTurnThatWasStillRunning)
{
    pid_t child = fork();
    if (child == 0) {
        vt::LoopEndsTurns();
        HKEY k = nullptr;
        DWORD v = 77;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Exit", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr) != ERROR_SUCCESS ||
            RegSetValueExA(k, "Last", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) !=
                ERROR_SUCCESS)
            _exit(1);
        // There is no EndTurn before this, so the write depends on what runs at a normal exit.
        std::exit(0);
    }
    ASSERT_EQ(ExitCode(child), 0);
    // Counted without the log, so the exit must both have saved the turn and folded the log into
    // the hive.
    EXPECT_EQ(ValuesInHiveFile(PathOf("registry.db")), 1);
    EXPECT_EQ(GetDword(Create(HKEY_CURRENT_USER, "Software\\Exit"), "Last"), 77u);
}

// A full disk under a turn: its writes were acknowledged, so its failed commit is said once,
// naming the folder and the cause; from then on every write is saved on its own and returns
// its error, and once one is saved again the turn's writes are saved with it.
TEST_F(Registry, ATurnThatCannotBeSavedOnAFullDiskIsSaidAndSavedOnceThereIsRoom)
{
    const std::string dir = PathOf("small");
    smallfs::InChild(dir, "512k", [&] {
        setenv("VT_HOME", dir.c_str(), 1);
        VtRegCloseHive();
        vt::LoopEndsTurns();
        HKEY key = Create(HKEY_CURRENT_USER, "Software\\Full");
        SetDword(key, "Before", 1);
        // Saves the key and Before while there is room. This one value is the base of the counts
        // that follow.
        vt::EndTurn();
        ASSERT_TRUE(smallfs::Fill(dir + "/filler"));

        ::testing::internal::CaptureStderr();
        // A turn: a key made in it, and more than the whole file system holds.
        HKEY made = Create(key, "Made");
        // Six values of 32 KiB are 196608 bytes, for which a filled disk has no room. Odd numbers
        // go to the key made in this turn and even ones to the older key, so both kinds of handle
        // are tested. The calls still succeed, as nothing is committed until the turn ends.
        const std::string big(32 * 1024, 'b');
        for (int i = 0; i < 6; i++) {
            std::string name = "Big" + std::to_string(i);
            EXPECT_EQ(RegSetValueExA(i % 2 ? made : key, name.c_str(), 0, REG_BINARY,
                                     reinterpret_cast<const BYTE*>(big.data()),
                                     static_cast<DWORD>(big.size())),
                      ERROR_SUCCESS)
                << name;
        }
        vt::EndTurn();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(dir), std::string::npos) << said;
        EXPECT_NE(said.find("disk full"), std::string::npos) << said;

        ::testing::internal::CaptureStderr();
        DWORD v = 2;
        // The same name twice: after the failed turn a write reports its own failure, and it does
        // so again on a second try, without another message.
        for (const char* name : {"Next", "Next"})
            EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
                      ERROR_DISK_FULL);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "said once";
        EXPECT_EQ(ValuesInHive(dir + "/registry.db"), 1);

        ASSERT_EQ(unlink((dir + "/filler").c_str()), 0);
        // The first write that finds room. It takes the six kept values with it, so the count goes
        // from 1 to 8: Before, six Big values and After.
        SetDword(key, "After", 3);
        // The turn's writes are in the hive now, the key it made with them; the writes that
        // returned their error are not.
        EXPECT_EQ(ValuesInHive(dir + "/registry.db"), 8);
        for (int i = 0; i < 6; i++) {
            std::string name = "Big" + std::to_string(i);
            // One byte longer than the value, so a stored value that had grown would give another
            // size and not be cut to fit.
            std::string back(big.size() + 1, '\0');
            DWORD size = static_cast<DWORD>(back.size());
            EXPECT_EQ(RegQueryValueExA(i % 2 ? made : key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(back.data()), &size),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(back.substr(0, size), big) << name;
        }
        LONG rc = 0;
        GetDword(key, "Next", &rc);
        EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
        // The key made in the lost turn is the one its handle names.
        SetDword(made, "Later", 4);
        vt::EndTurn();
        HKEY found = nullptr;
        ASSERT_EQ(VtRegOpenKey(HKEY_CURRENT_USER, "Software\\Full\\Made", &found), ERROR_SUCCESS);
        EXPECT_EQ(GetDword(found, "Later"), 4u);
        GetDword(found, "Big1", &rc);
        EXPECT_EQ(rc, ERROR_MORE_DATA) << "Big1 is there, longer than a DWORD";

        // And turns gather their writes again.
        SetDword(key, "Gathered", 5);
        // Later made it 9. Gathered is still in its open turn, so another connection counts 9
        // until the turn ends and 10 after that.
        EXPECT_EQ(ValuesInHive(dir + "/registry.db"), 9);
        vt::EndTurn();
        EXPECT_EQ(ValuesInHive(dir + "/registry.db"), 10);

        // A full disk again is said again; what is still kept when the hive closes is said
        // lost, with how many.
        ASSERT_TRUE(smallfs::Fill(dir + "/filler"));
        ::testing::internal::CaptureStderr();
        for (const char* name : {"Lost1", "Lost2"})
            EXPECT_EQ(RegSetValueExA(key, name, 0, REG_BINARY,
                                     reinterpret_cast<const BYTE*>(big.data()),
                                     static_cast<DWORD>(big.size())),
                      ERROR_SUCCESS);
        vt::EndTurn();
        vt::LoopEndsTurns(false);
        VtRegCloseHive();
        const std::string lost = ::testing::internal::GetCapturedStderr();
        // One line for the turn that could not be saved and one for the close, which gives up the
        // two values still kept.
        EXPECT_EQ(std::count(lost.begin(), lost.end(), '\n'), 2) << lost;
        EXPECT_NE(lost.find("disk full"), std::string::npos) << lost;
        EXPECT_NE(lost.find("2 settings could not be saved in " + dir), std::string::npos)
            << lost;
    });
}

// Failures name their cause.
// A first start makes its hive without waiting for the disk: whatever a power cut during
// that leaves is completed by the next start, and its settings are kept from then on.
struct LeftOver {
    // Used as the test's name without conversion, so it must consist of letters, digits or
    // underscores.
    const char* name;
    void (*make)(const std::string& path);
};
void PrintTo(const LeftOver& c, std::ostream* os) { *os << c.name; }
class InterruptedMaking : public TempHome, public ::testing::WithParamInterface<LeftOver> {};

TEST_P(InterruptedMaking, IsCompletedByTheNextStart)
{
    const std::string path = PathOf("registry.db");
    GetParam().make(path);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD v = 7;
    ASSERT_EQ(RegSetValueExA(key, "Level", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    VtRegCloseHive();
    EXPECT_EQ(ValuesInHive(path), 1);
    // The hive was closed in between, so this opens the completed file once more and shows that
    // the setting is still there on a later start.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD back = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(back, 7u);
    RegCloseKey(key);
}

// A database as SQLite leaves it once it is switched to its log, before any table exists.
void EmptyDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Switching to the log writes the header page, as SQLite records this mode in the file itself.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // One page of 4096 bytes: confirms that the file has a header and no table pages, which is the
    // state the test is meant to start from.
    ASSERT_EQ(std::filesystem::file_size(path), 4096u);
}

// An empty file is a hive still to be made here, while the file of ten bytes in badHives is
// refused. A file with no bytes is to SQLite a database without contents; one with a partial
// header is not.
INSTANTIATE_TEST_SUITE_P(
    Hives, InterruptedMaking,
    ::testing::Values(LeftOver{"NoFile", [](const std::string&) {}},
                      LeftOver{"EmptyFile", [](const std::string& p) { TempHome::WriteBytes(p, ""); }},
                      LeftOver{"DatabaseWithoutTables", EmptyDatabase}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, AHiveHeldByAnotherCopyFailsAsLockedAfterItsWait)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Held");
    SetDword(key, "A", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf("registry.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the transaction is left open, so the other
    // connection holds the hive until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM vt_values", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Shortened so that the failing write does not hold up the test. The setting belongs to no
    // key, so it is put back to a long wait before the last write.
    VtRegSetBusyTimeout(100);
    DWORD v = 2;
    EXPECT_EQ(RegSetValueExA(key, "A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_LOCK_VIOLATION);
    // The reader sees the last committed state: neither the other connection's uncommitted DELETE
    // nor the 2 that was refused.
    EXPECT_EQ(GetDword(key, "A"), 1u) << "a reader is not held up";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    VtRegSetBusyTimeout(10000);
    EXPECT_EQ(RegSetValueExA(key, "A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
}

TEST_F(Registry, AReadOnlyHiveFailsAsAccessDenied)
{
    // Root passes permission checks, so the write would succeed and the test would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes a read-only file regardless of its mode";
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Ro");
    SetDword(key, "A", 1);
    // Permissions are checked when a file is opened. With the connection still open the write
    // could succeed in spite of the new mode.
    VtRegCloseHive();
    chmod(PathOf("registry.db").c_str(), 0444);
    // Without write permission on the folder, no log or other file can be created beside the hive
    // either.
    chmod(home.c_str(), 0500);
    DWORD v = 2;
    EXPECT_EQ(RegSetValueExA(key, "A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
    // Given back so that the files in the folder can be removed again.
    chmod(home.c_str(), 0700);
}

TEST_F(Registry, AFolderThatCannotBeWrittenFailsAsAccessDeniedAndIsReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes in a folder regardless of its mode";
    // Set before the first registry call, so there is no hive yet and it is the making of one that
    // fails.
    ASSERT_EQ(chmod(home.c_str(), 0500), 0);
    ::testing::internal::CaptureStderr();
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    const std::string said = ::testing::internal::GetCapturedStderr();
    chmod(home.c_str(), 0700);
    EXPECT_NE(said.find(home), std::string::npos) << said;
    EXPECT_NE(said.find("will not be saved"), std::string::npos) << said;
}

// A data folder that cannot be used: the calls fail as a missing path, and the program
// says once, naming the folder, that nothing will be saved.
struct UnusableFolder {
    const char* what;
    std::string (*make)(const std::string& home);  // returns VT_HOME
};
void PrintTo(const UnusableFolder& f, std::ostream* os) { *os << f.what; }

class UnusableDataFolder : public Registry, public ::testing::WithParamInterface<UnusableFolder> {};

TEST_P(UnusableDataFolder, FailsAndIsReportedOnce)
{
    const std::string dir = GetParam().make(home);
    setenv("VT_HOME", dir.c_str(), 1);
    // The next call then looks for the hive under the new VT_HOME, where it meets the unusable
    // folder.
    VtRegCloseHive();
    ::testing::internal::CaptureStderr();
    HKEY key = reinterpret_cast<HKEY>(1);
    LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    DWORD v = 1;
    // A write straight to the root key, without a create call before it. It must fail with the
    // same code, and the message for the two failures together is one line.
    LONG set = RegSetValueExA(HKEY_CURRENT_USER, "X", 0, REG_DWORD,
                              reinterpret_cast<BYTE*>(&v), 4);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(created, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(set, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(said.find(dir), std::string::npos) << said;
    EXPECT_NE(said.find("will not be saved"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
}

// In the first case the path exists but is no folder. In the second the folder cannot be created,
// because its parent is a file. Both must come out as ERROR_PATH_NOT_FOUND.
INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableDataFolder,
    ::testing::Values(
        UnusableFolder{"a file in its place",
                       [](const std::string& h) {
                           TempHome::WriteBytes(h + "/vitrel", "not a folder");
                           return h + "/vitrel";
                       }},
        UnusableFolder{"a file in place of its parent",
                       [](const std::string& h) {
                           TempHome::WriteBytes(h + "/config", "not a folder");
                           return h + "/config/vitrel";
                       }}),
    [](const ::testing::TestParamInfo<UnusableFolder>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; c++)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}  // namespace
