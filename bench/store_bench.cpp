// The settings store's costs on the layer: one value written (the frame writes two on every
// move of the window) and one value read (a start reads 46), in the registry hive and in
// VITR.INI, and a read of a damaged 10 MB profile.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/hive.h"
#include "platform/winapi.h"

namespace {

// A fresh data folder for each benchmark.
struct Home {
    std::string path;
    Home()
    {
        char pattern[] = "/tmp/vt-bench-store-XXXXXX";
        path = mkdtemp(pattern);
        setenv("VT_HOME", path.c_str(), 1);
        VtRegCloseHive();
    }
    ~Home()
    {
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

}  // namespace

BENCHMARK_MAIN();
