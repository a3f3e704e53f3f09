// The settings store's costs on the layer: one value written (the frame writes two on every
// move of the window) and one value read (a start reads 46), in the registry hive and in
// VITR.INI, and a read of a damaged 10 MB profile. The rows "...InATurn" run as the program
// does, with the writes of a turn of the message loop gathered and saved when it ends (the
// end of the turn is inside the timing); the others save every write before it returns.
// The first start: its settings written in one turn, in the hive and in a 10 MB VITR.INI.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/hive.h"
#include "platform/turn.h"
#include "platform/winapi.h"

namespace {

// A fresh data folder for each benchmark; gathered says whether a message loop ends turns.
struct Home {
    std::string path;
    explicit Home(bool gathered = false)
    {
        char pattern[] = "/tmp/vt-bench-store-XXXXXX";
        path = mkdtemp(pattern);
        setenv("VT_HOME", path.c_str(), 1);
        VtRegCloseHive();
        vt::LoopEndsTurns(gathered);
    }
    ~Home()
    {
        vt::EndTurn();
        vt::LoopEndsTurns(false);
        VtRegCloseHive();
        std::filesystem::remove_all(path);
    }
};

HKEY OptionKey()
{
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel\\System", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

void RegistryWrite(benchmark::State& state)
{
    Home home;
    HKEY key = OptionKey();
    DWORD v = 0;
    for (auto _ : state) {
        v++;
        RegSetValueExA(key, "PositionX", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    }
}
BENCHMARK(RegistryWrite);

void RegistryWriteInATurn(benchmark::State& state)
{
    Home home(true);
    HKEY key = OptionKey();
    vt::EndTurn();
    DWORD v = 0;
    for (auto _ : state) {
        v++;
        RegSetValueExA(key, "PositionX", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
        vt::EndTurn();
    }
}
BENCHMARK(RegistryWriteInATurn);

// The first start: six keys made and 46 values written, as LoadSettings does on a fresh hive.
// Each round writes under a new root key, so that every value is new.
void FirstStart(int round)
{
    std::string root = "Software\\Corvane\\Vitrel" + std::to_string(round);
    HKEY keys[6] = {};
    const char* const sub[6] = {"", "System", "Option", "Files", "Hiscore\\NormalMode",
                                "Hiscore\\ChallengeMode"};
    for (int k = 0; k < 6; k++)
        RegCreateKeyExA(HKEY_CURRENT_USER, (root + (k ? "\\" : "") + sub[k]).c_str(), 0, nullptr,
                        0, KEY_ALL_ACCESS, nullptr, &keys[k], nullptr);
    for (DWORD i = 0; i < 46; i++) {
        std::string name = "Value" + std::to_string(i);
        RegSetValueExA(keys[1 + i % 5], name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i),
                       4);
    }
    for (HKEY k : keys)
        RegCloseKey(k);
}

void RegistryFirstStart(benchmark::State& state)
{
    Home home(state.range(0) != 0);
    int round = 0;
    for (auto _ : state) {
        FirstStart(round++);
        vt::EndTurn();
    }
}
BENCHMARK(RegistryFirstStart)->ArgName("inATurn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void RegistryRead(benchmark::State& state)
{
    Home home;
    HKEY key = OptionKey();
    DWORD v = 7, size = 4;
    RegSetValueExA(key, "PositionX", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    for (auto _ : state) {
        size = 4;
        RegQueryValueExA(key, "PositionX", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(RegistryRead);

// The 31 keys of a stored VITR.INI, as the reset leaves it.
void FillProfile()
{
    const char* vitr[] = {"VERSION", "XPOS", "YPOS", "EXPAND", "EXPANDSIZE", "TOPMOST"};
    for (const char* k : vitr)
        WritePrivateProfileStringA("VITR", k, "0", "VITR.INI");
    for (const char* section : {"HISCORE1", "HISCORE2"})
        for (const char* level : {"BEGINER", "MIDDLE", "EXPERT"})
            for (int p = 1; p <= 5; p++)
                WritePrivateProfileStringA(section, (level + std::to_string(p)).c_str(), "0",
                                           "VITR.INI");
}

void ProfileWrite(benchmark::State& state)
{
    Home home;
    FillProfile();
    unsigned v = 0;
    for (auto _ : state)
        WritePrivateProfileStringA("VITR", "XPOS", std::to_string(++v % 2000).c_str(), "VITR.INI");
}
BENCHMARK(ProfileWrite);

// The call and the end of its turn, or (endTimed 0) the call alone.
void ProfileWriteInATurn(benchmark::State& state)
{
    Home home(true);
    FillProfile();
    vt::EndTurn();
    unsigned v = 0;
    for (auto _ : state) {
        WritePrivateProfileStringA("VITR", "XPOS", std::to_string(++v % 2000).c_str(), "VITR.INI");
        if (!state.range(0))
            state.PauseTiming();
        vt::EndTurn();
        if (!state.range(0))
            state.ResumeTiming();
    }
}
BENCHMARK(ProfileWriteInATurn)->ArgName("endTimed")->Arg(1)->Arg(0);

void ProfileRead(benchmark::State& state)
{
    Home home;
    FillProfile();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileIntA("HISCORE2", "EXPERT5", 0, "VITR.INI"));
}
BENCHMARK(ProfileRead);

// A damaged 10 MB profile: one read scans all of it.
void ProfileReadHuge(benchmark::State& state)
{
    Home home;
    std::string big(10 << 20, 'x');
    for (size_t i = 80; i < big.size(); i += 81)
        big[i] = '\n';
    big += "\n[VITR]\nXPOS=3\n";
    FILE* f = std::fopen((home.path + "/VITR.INI").c_str(), "wb");
    std::fwrite(big.data(), 1, big.size(), f);
    std::fclose(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileIntA("VITR", "XPOS", 0, "VITR.INI"));
}
BENCHMARK(ProfileReadHuge)->Unit(benchmark::kMillisecond);

// The first start on a damaged 10 MB VITR.INI: the 46 reads and 31 writes of a version reset
// in one turn, with and without gathering.
void ProfileFirstStartHuge(benchmark::State& state)
{
    Home home(state.range(0) != 0);
    std::string big(10 << 20, 'x');
    for (size_t i = 80; i < big.size(); i += 81)
        big[i] = '\n';
    const std::string file = home.path + "/VITR.INI";
    for (auto _ : state) {
        state.PauseTiming();
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(big.data(), 1, big.size(), f);
        std::fclose(f);
        state.ResumeTiming();
        for (int i = 0; i < 46; i++)
            benchmark::DoNotOptimize(GetPrivateProfileIntA("VITR", "VERSION", 0, "VITR.INI"));
        FillProfile();
        vt::EndTurn();
    }
}
BENCHMARK(ProfileFirstStartHuge)->ArgName("inATurn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
