// The registry hive: keys and values as the program relies on them, two processes at
// once, and hives that must not be touched.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/hive.h"
#include "platform/winapi.h"
#include "tests/store/home.h"

namespace {

class Registry : public TempHome {
protected:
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
    static void SetDword(HKEY key, const char* name, DWORD v)
    {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
                  ERROR_SUCCESS);
    }
    static DWORD GetDword(HKEY key, const char* name, LONG* rc = nullptr)
    {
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
    for (const Case& c : cases) {
        std::vector<BYTE> buffer(512, 0xCC);
        DWORD type = 0xFFFF, size = static_cast<DWORD>(buffer.size());
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, buffer.data(), &size),
                  ERROR_SUCCESS)
            << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size), c.bytes) << c.name;
        // Size only, no buffer.
        DWORD needed = 0;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, nullptr, &needed),
                  ERROR_SUCCESS);
        EXPECT_EQ(needed, c.bytes.size());
    }
    // A rewrite replaces type and data.
    SetDword(key, "Text", 3);
    DWORD type = 0, v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(v, 3u);
}

TEST_F(Registry, ATooSmallBufferFailsWithMoreDataAndCopiesNothing)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    const char text[] = "LONGER THAN FOUR";
    ASSERT_EQ(RegSetValueExA(key, "Level", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             sizeof text),
              ERROR_SUCCESS);
    BYTE buffer[8];
    std::memset(buffer, 0xCC, sizeof buffer);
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
    HKEY out = reinterpret_cast<HKEY>(1);
    EXPECT_NE(RegCreateKeyExA(nullptr, "A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(out, nullptr);
    HKEY key = Create(HKEY_CURRENT_USER, "A");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_NE(RegSetValueExA(key, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
}

// Runs fn in a child process and returns its exit status.
template <typename Fn>
pid_t Spawn(Fn fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        VtRegCloseHive();  // the child opens its own connection
        _exit(fn());
    }
    return pid;
}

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
    EXPECT_EQ(GetDword(key, "PositionX"), 1u);
    pid_t child = Spawn([] {
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "software\\shared", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
            return 1;
        DWORD v = 2;
        return RegSetValueExA(k, "PositionX", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) ==
                       ERROR_SUCCESS
                   ? 0
                   : 2;
    });
    ASSERT_EQ(ExitCode(child), 0);
    EXPECT_EQ(GetDword(key, "PositionX"), 2u);  // same handle, same connection
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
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
    for (int w = 0; w < kWriters; w++)
        for (int i = 0; i < kValues; i += 37) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(GetDword(key, name.c_str()), static_cast<DWORD>(w * 1000 + i)) << name;
        }
}

// Hives that cannot be opened give null keys, and stay exactly as they were.
struct BadHive {
    const char* what;
    void (*make)(const std::string& path);
};
void PrintTo(const BadHive& hive, std::ostream* os) { *os << hive.what; }

std::string ForeignDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return TempHome::ReadBytes(path);
}

class UnopenableHive : public Registry, public ::testing::WithParamInterface<BadHive> {};

TEST_P(UnopenableHive, GivesNullKeysAndIsNeverModified)
{
    const std::string path = PathOf("registry.db");
    GetParam().make(path);
    const bool isDir = std::filesystem::is_directory(path);
    const std::string before = isDir ? "" : ReadBytes(path);
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto filesBefore = listing();

    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
    DWORD v = 1;
    EXPECT_NE(RegSetValueExA(HKEY_CURRENT_USER, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v),
                             4),
              ERROR_SUCCESS);
    VtRegCloseHive();
    if (!isDir) {
        EXPECT_TRUE(ReadBytes(path) == before) << "the hive was changed";
    }
    EXPECT_EQ(listing(), filesBefore);  // no journal or WAL file left beside it
}

INSTANTIATE_TEST_SUITE_P(
    Hives, UnopenableHive,
    ::testing::Values(
        BadHive{"text", [](const std::string& p) { TempHome::WriteBytes(p, "[VITR]\r\nXPOS=3\r\n"); }},
        BadHive{"binary", [](const std::string& p) {
                    std::string b(4096, '\0');
                    for (size_t i = 0; i < b.size(); i++)
                        b[i] = static_cast<char>(i * 7 + 3);
                    TempHome::WriteBytes(p, b);
                }},
        BadHive{"truncated header", [](const std::string& p) { TempHome::WriteBytes(p, "SQLite for"); }},
        BadHive{"damaged database", [](const std::string& p) {
                    std::string b = ForeignDatabase(p);
                    for (size_t i = 100; i < b.size(); i++)
                        b[i] = static_cast<char>(0xA5);
                    TempHome::WriteBytes(p, b);
                }},
        BadHive{"another program's database", [](const std::string& p) { ForeignDatabase(p); }},
        BadHive{"our hive with damaged pages", [](const std::string& p) {
                    HKEY key = nullptr;
                    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Damaged", 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
                    for (DWORD i = 0; i < 400; i++) {
                        std::string name = "Value" + std::to_string(i);
                        RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<BYTE*>(&i), 4);
                    }
                    VtRegCloseHive();
                    std::string b = TempHome::ReadBytes(p);
                    // The last page's header: the keys still open, the values are damaged.
                    std::memset(&b[b.size() - 4096], 0x5A, 8);
                    TempHome::WriteBytes(p, b);
                }},
        BadHive{"a folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }}),
    [](const ::testing::TestParamInfo<BadHive>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; c++)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}  // namespace
