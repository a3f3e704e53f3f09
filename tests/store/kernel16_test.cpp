// wsprintfA, the local heap, and the 16-bit kernel's mode flags and free figures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/winapi.h"

namespace {

// Pins the 16-bit style calls to exact results and holds the free figures against what Linux
// itself reports. The heap tests go through handles: allocate, lock to get a pointer, unlock, then
// free. The tests share no variables, but the last one lowers a process-wide limit and has to put
// it back for whatever runs after it.
TEST(Wsprintf, FormatsLikeThePlatform)
{
    char out[64];
    struct Case {
        std::string expected;
        // A plain function pointer is enough because the lambdas capture nothing; each one fixes
        // its own format and argument types for the variadic call.
        int (*format)(char*);
    };
    // uint16_t(-10) wraps to 65536 - 10 = 65526. A width counts the sign, so -42 under %04d gives
    // -042, and it is only a minimum, so 12345 passes %3u uncut.
    const std::vector<Case> cases = {
        {"0", [](char* o) { return wsprintfA(o, "%u", 0u); }},
        {"65526", [](char* o) { return wsprintfA(o, "%u", static_cast<unsigned>(uint16_t(-10))); }},
        {"4294967295", [](char* o) { return wsprintfA(o, "%lu", 0xFFFFFFFFu); }},
        {"-2147483648", [](char* o) { return wsprintfA(o, "%ld", INT32_MIN); }},
        {"-10", [](char* o) { return wsprintfA(o, "%d", -10); }},
        {"[  42]", [](char* o) { return wsprintfA(o, "[%4u]", 42u); }},
        {"[0042]", [](char* o) { return wsprintfA(o, "[%04d]", 42); }},
        {"[-042]", [](char* o) { return wsprintfA(o, "[%04d]", -42); }},
        {"[12345]", [](char* o) { return wsprintfA(o, "[%3u]", 12345u); }},
        {"\x81\x99 500", [](char* o) { return wsprintfA(o, "%s%u", "\x81\x99 ", 500u); }},
        {"100% 7", [](char* o) { return wsprintfA(o, "100%% %s", "7"); }},
        {"[ab  ]", [](char* o) { return wsprintfA(o, "[%-4s]", "ab"); }},
    };
    for (const Case& c : cases) {
        // With the buffer full of Z, a missing terminator shows up as extra characters in the
        // comparison.
        std::memset(out, 'Z', sizeof out);
        int n = c.format(out);
        EXPECT_EQ(std::string(out), c.expected);
        EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.expected;
    }
}

TEST(LocalHeap, BlocksBelow64KBehindSmallNonZeroHandles)
{
    EXPECT_EQ(LocalAlloc(LHND, 65536), 0);
    EXPECT_EQ(LocalAlloc(LHND, 100000), 0);
    HLOCAL big = LocalAlloc(LHND, 65535);
    ASSERT_NE(big, 0);
    std::set<HLOCAL> handles{big};
    for (int i = 0; i < 50; i++) {
        HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 32);
        ASSERT_NE(h, 0);
        EXPECT_TRUE(handles.insert(h).second) << "handle " << h << " handed out twice";
    }
    // LHND zero-fills, even where an earlier block lay.
    for (HLOCAL h : handles) {
        // Dirties the start of each block before freeing it, so a later block that reuses the
        // memory unzeroed would show 0xAB.
        auto* p = static_cast<unsigned char*>(LocalLock(h));
        std::memset(p, 0xAB, 32);
        LocalUnlock(h);
        EXPECT_EQ(LocalFree(h), 0);
    }
    HLOCAL again = LocalAlloc(LHND, 4096);
    ASSERT_NE(again, 0);
    auto* p = static_cast<unsigned char*>(LocalLock(again));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; i++)
        ASSERT_EQ(p[i], 0) << i;
    LocalUnlock(again);
    LocalFree(again);
}

TEST(LocalHeap, LocksNestAndAFreedHandleNamesNothing)
{
    HLOCAL h = LocalAlloc(LHND, 16);
    ASSERT_NE(h, 0);
    void* first = LocalLock(h);
    void* second = LocalLock(h);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(LocalUnlock(h));   // still locked once
    EXPECT_FALSE(LocalUnlock(h));  // now unlocked
    EXPECT_FALSE(LocalUnlock(h));  // not locked at all
    EXPECT_EQ(LocalFree(h), 0);
    EXPECT_EQ(LocalLock(h), nullptr);
    // LocalFree answers 0 on success and hands the handle back on failure.
    EXPECT_EQ(LocalFree(h), h);  // a second free fails
    EXPECT_EQ(LocalLock(0), nullptr);
}

TEST(WinFlags, ProtectedEnhancedModeOnA486)
{
    EXPECT_EQ(GetWinFlags(), static_cast<DWORD>(WF_PMODE | WF_ENHANCED | WF_CPU486));
}

TEST(FreeFigures, FreeSpaceIsTheMachinesAvailableMemory)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    unsigned long long kb = 0, total = 0;
    // Reads a name and a number per line; the ignore below drops the unit, which would otherwise
    // be taken for the next name.
    while (in >> name >> kb) {
        if (name == "MemTotal:")
            total = kb * 1024;
        in.ignore(64, '\n');
    }
    SIZE_T free = GetFreeSpace(0);
    EXPECT_GT(free, 0u);
    EXPECT_LE(free, total);
}

TEST(FreeFigures, FreeResourcesFallAsDescriptorsAreUsed)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Only the soft limit drops; the hard limit stays, so the saved value can be restored without
    // privileges.
    low.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    UINT before = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    std::vector<int> fds;
    for (int i = 0; i < 100; i++)
        fds.push_back(open("/dev/null", O_RDONLY));
    UINT during = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    for (int fd : fds)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_LE(before, 100u);
    // Descriptors open beforehand lower both figures alike and cancel out, leaving 100 / 200 = 50
    // points.
    EXPECT_EQ(before - during, 50u);  // 100 of 200 descriptors
}

}  // namespace
