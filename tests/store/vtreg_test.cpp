// vtreg as a user runs it: its output, its exit codes, and the hive it shares with the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/registry/hive.h"
#include "platform/winapi.h"
#include "tests/store/home.h"

namespace {

struct Result {
    int code;
    std::string out;
};

class Vtreg : public TempHome {
protected:
    // Runs vtreg with the arguments (shell-quoted here) and the test's VT_HOME.
    static Result Vt(const std::string& args)
    {
        std::string command = std::string(VTREG_PATH) + " " + args + " 2>&1 </dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        Result run{-1, ""};
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        int status = pclose(pipe);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    static HKEY Key(const char* path)
    {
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
    DWORD level = 100, x = static_cast<DWORD>(-10);
    RegSetValueExA(option, "Level", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), 4);
    RegSetValueExA(option, "PositionX", 0, REG_DWORD, reinterpret_cast<BYTE*>(&x), 4);
    const char path[] = "C:\\GAMES\\BLOCK.BMP";
    RegSetValueExA(option, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    const BYTE blob[] = {0x00, 0xAB, 0x10};
    RegSetValueExA(option, "Blob", 0, REG_BINARY, blob, sizeof blob);
    Key("Software\\Corvane\\Vitrel\\Hiscore\\NormalMode");
    VtRegCloseHive();

    Result all = Vt("query 'HKCU\\Software\\Corvane\\Vitrel\\Option'");
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(all.out,
              "\nHKEY_CURRENT_USER\\Software\\Corvane\\Vitrel\\Option\n"
              "    Level    REG_DWORD    0x64\n"
              "    PositionX    REG_DWORD    0xfffffff6\n"
              "    Path    REG_SZ    C:\\GAMES\\BLOCK.BMP\n"
              "    Blob    REG_BINARY    00AB10\n"
              "\n");
    Result one = Vt("query 'HKEY_CURRENT_USER\\software\\corvane\\vitrel\\option' /v level");
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.out,
              "\nHKEY_CURRENT_USER\\software\\corvane\\vitrel\\option\n"
              "    Level    REG_DWORD    0x64\n\n");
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
    for (const char* args : {
             "query 'HKCU\\Software\\Nowhere'",
             "query 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Missing",
             "delete 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Missing /f",
             "query 'HKLM\\Software'",
             "add 'HKCU\\Software\\X' /v N /t REG_DWORD /d twelve /f",
             "add 'HKCU\\Software\\X' /v N /t REG_DWORD /d 4294967296 /f",
             "frobnicate 'HKCU\\Software'",
         }) {
        Result run = Vt(args);
        EXPECT_EQ(run.code, 1) << args << "\n" << run.out;
        EXPECT_NE(run.out.find("ERROR: "), std::string::npos) << args;
    }
    HKEY key = nullptr;
    EXPECT_EQ(VtRegOpenKey(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Vtreg, AddAndDeleteChangeWhatTheProgramReads)
{
    Result add = Vt("add 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Level /t REG_DWORD /d 0x2 /f");
    EXPECT_EQ(add.code, 0);
    EXPECT_EQ(add.out, "The operation completed successfully.\n");
    ASSERT_EQ(Vt("add 'HKCU\\Software\\Corvane\\Vitrel\\Files' /v MidiFile1 /t REG_SZ /d "
                 "\"$(printf '\\203\\173.MID')\" /f")
                  .code,
              0);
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
    EXPECT_EQ(std::string(text, size), std::string("\x83\x7B.MID", 7));  // bytes kept, zero included

    // Without /f an existing value is not replaced unless the user agrees.
    Result asked = Vt("add 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v Level /t REG_DWORD /d 1");
    EXPECT_EQ(asked.code, 1);
    size = 4;
    RegQueryValueExA(option, "Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    EXPECT_EQ(v, 2u);

    Result del = Vt("delete 'HKCU\\Software\\Corvane\\Vitrel\\Option' /v LEVEL /f");
    EXPECT_EQ(del.code, 0);
    EXPECT_EQ(RegQueryValueExA(option, "Level", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Vtreg, HonoursVtHome)
{
    ASSERT_EQ(Vt("add 'HKCU\\Software\\A' /v N /t REG_DWORD /d 7 /f").code, 0);
    EXPECT_TRUE(std::filesystem::exists(PathOf("registry.db")));
    std::string other = home + "/other";
    std::filesystem::create_directory(other);
    Result elsewhere = Vt("query 'HKCU\\Software\\A'");
    EXPECT_EQ(elsewhere.code, 0);
    setenv("VT_HOME", other.c_str(), 1);
    EXPECT_EQ(Vt("query 'HKCU\\Software\\A'").code, 1);
    setenv("VT_HOME", home.c_str(), 1);
}

}  // namespace
