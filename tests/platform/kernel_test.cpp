// Kernel basics: files by handle, the current directory, WIN.INI, memory figures.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/platform/qtenv.h"

using namespace vt::testing;

namespace {

class KernelTest : public LayerTest {
protected:
    void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(KernelTest, FilesOpenByBackslashPathsAndReadToTheEnd)
{
    mkdir((home + "/sub").c_str(), 0700);
    Write(home + "/sub/BLOCK.BMP", std::string("BM") + std::string(98, 'x'));
    std::string dos = home + "\\sub\\BLOCK.BMP";
    HFILE f = _lopen(dos.c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[64];
    EXPECT_EQ(_lread(f, buf, 14), 14u);
    EXPECT_EQ(std::memcmp(buf, "BMxx", 4), 0);
    EXPECT_EQ(_lread(f, buf, 64), 64u);
    EXPECT_EQ(_lread(f, buf, 64), 22u);  // stops at the end
    EXPECT_EQ(_lread(f, buf, 64), 0u);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lopen((home + "/missing.bmp").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lread(-1, buf, 4), UINT(HFILE_ERROR));
}

// Names that are not regular files. Opening any of them must come back at once (a FIFO
// opened for reading the plain way waits for a writer for ever) and fail.
class NotAFileTest : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        ASSERT_EQ(mkfifo((home + "/fifo.bmp").c_str(), 0600), 0);
        ASSERT_EQ(mkdir((home + "/folder.bmp").c_str(), 0700), 0);
        ASSERT_EQ(symlink((home + "/fifo.bmp").c_str(), (home + "/link.bmp").c_str()), 0);
        sock = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = home + "/socket.bmp";
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(sock, 1), 0);
        // A hang ends the test process with SIGALRM instead of waiting for ctest's timeout.
        alarm(20);
    }
    void TearDown() override
    {
        alarm(0);
        if (sock >= 0)
            close(sock);
        KernelTest::TearDown();
    }
    std::vector<std::string> Names() const
    {
        return {home + "/fifo.bmp", home + "/folder.bmp", home + "/link.bmp",
                home + "/socket.bmp", "/dev/zero", "/dev/urandom", "/dev/null"};
    }
    int sock = -1;
};

TEST_F(NotAFileTest, OpensNothingButRegularFiles)
{
    for (int mode : {OF_READ, OF_WRITE, OF_READWRITE})
        for (const std::string& name : Names())
            EXPECT_EQ(_lopen(name.c_str(), mode), HFILE_ERROR) << name << " mode " << mode;
    // The same with the program's backslashes.
    std::string dos = home + "\\fifo.bmp";
    EXPECT_EQ(_lopen(dos.c_str(), OF_READ), HFILE_ERROR);
    // A regular file behind a link still opens, and reads block as usual (to the end).
    Write(home + "/BLOCK.BMP", std::string(5000, 'b'));
    ASSERT_EQ(symlink((home + "/BLOCK.BMP").c_str(), (home + "/pattern.bmp").c_str()), 0);
    HFILE f = _lopen((home + "/pattern.bmp").c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(fcntl(f, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(f, F_GETFD) & FD_CLOEXEC, 0);
    std::vector<char> buf(6000);
    EXPECT_EQ(_lread(f, buf.data(), UINT(buf.size())), 5000u);
    EXPECT_EQ(_lclose(f), 0);
}

TEST_F(NotAFileTest, HostOpenSaysWhyAndCreatesOnlyFiles)
{
    struct Case {
        std::string name;
        int flags;
        int err;
    } cases[] = {
        {home + "/fifo.bmp", O_RDONLY, ENXIO},
        {home + "/fifo.bmp", O_RDWR | O_CREAT, ENXIO},
        {home + "/link.bmp", O_RDONLY, ENXIO},
        {home + "/folder.bmp", O_RDONLY, EISDIR},
        {home + "/socket.bmp", O_RDONLY, ENXIO},
        {"/dev/zero", O_RDONLY, ENXIO},
        {home + "/missing/x", O_RDONLY, ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(vt::OpenRegularFile(c.name.c_str(), c.flags, 0600), -1) << c.name;
        EXPECT_EQ(errno, c.err) << c.name;
    }
    int fd = vt::OpenRegularFile((home + "/new.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    close(fd);
}

// Whether pid waits for an flock, as /proc/locks shows the waiters ("->").
bool WaitsForALock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    std::string line, mark = "-> FLOCK", who = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line))
        if (line.find(mark) != std::string::npos && line.find(who) != std::string::npos)
            return true;
    return false;
}

// A copy waiting on a lock file while its holder removes it wins a lock on a file no longer
// at the path: it must take the new file's lock instead, or two copies would hold "the" lock.
TEST_F(KernelTest, ALockFileRemovedByItsHolderIsNeverHeldTwice)
{
    const std::string lock = home + "/x.lock";
    bool busy = true;
    int mine = vt::TakeLockFile(lock.c_str(), false, 0600, &busy);
    ASSERT_GE(mine, 0);
    EXPECT_FALSE(busy);
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t child = fork();
    if (child == 0) {
        close(mine);  // a copy of its own, not a share in the holder's lock
        int fd = vt::TakeLockFile(lock.c_str(), true, 0600);
        char held = fd >= 0 && vt::NamesFile(lock.c_str(), fd) ? 'y' : 'n';
        (void)!write(fromChild[1], &held, 1);
        char c;
        (void)!read(toChild[0], &c, 1);
        _exit(0);
    }
    alarm(20);  // a hang ends the test here
    while (!WaitsForALock(child))
        usleep(1000);
    vt::DropLockFile(lock.c_str(), mine);
    char held = 0;
    ASSERT_EQ(read(fromChild[0], &held, 1), 1);
    EXPECT_EQ(held, 'y') << "the waiter holds a file no longer at the path";
    errno = 0;
    int again = vt::TakeLockFile(lock.c_str(), false, 0600, &busy);
    EXPECT_EQ(again, -1) << "two holders of one lock";
    EXPECT_TRUE(busy);
    EXPECT_EQ(errno, EWOULDBLOCK);
    if (again >= 0)
        close(again);
    (void)!write(toChild[1], "x", 1);
    waitpid(child, nullptr, 0);
    alarm(0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        close(fd);
}

// A holder whose lock file was removed and made again by another copy leaves the new one:
// it removes only the file it holds.
TEST_F(KernelTest, DroppingALockRemovesOnlyTheFileItHolds)
{
    const std::string lock = home + "/x.lock";
    int old = vt::TakeLockFile(lock.c_str(), false, 0600);
    ASSERT_GE(old, 0);
    ASSERT_EQ(unlink(lock.c_str()), 0);
    int now = vt::TakeLockFile(lock.c_str(), false, 0600);
    ASSERT_GE(now, 0);
    vt::DropLockFile(lock.c_str(), old);
    EXPECT_TRUE(vt::NamesFile(lock.c_str(), now));
    vt::DropLockFile(lock.c_str(), now);
    EXPECT_NE(access(lock.c_str(), F_OK), 0);
}

TEST_F(KernelTest, CurrentDirectoryNeverOverflows)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const DWORD len = DWORD(std::strlen(cwd));
    char buf[4096];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), len);
    EXPECT_STREQ(buf, cwd);
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetCurrentDirectoryA(len, buf), 0u);  // no room for the terminator
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(GetCurrentDirectoryA(len + 1, buf), len);
}

TEST_F(KernelTest, SystemProfileIsReadTolerantly)
{
    Write(home + "/WIN.INI",
          "; system profile\r\n[windows]\r\nload=\r\n"
          "garbage line\r\n[Intl]\r\n  sthousand = . \r\nsDecimal=\",\"\r\n[empty]\r\n");
    char out[16];
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        DWORD size;
        const char* want;
    } cases[] = {
        {"intl", "sThousand", ",", 16, "."},        // keys and sections ignore case
        {"INTL", "SDECIMAL", "x", 16, ","},         // quotes are taken off
        {"intl", "sList", ",", 16, ","},            // missing: the default
        {"nothing", "sThousand", "'", 16, "'"},
        {"intl", "sList", "long default", 5, "long"},  // cut to the buffer, terminated
        {"intl", "sList", nullptr, 16, ""},
    };
    for (const Case& c : cases) {
        std::memset(out, '#', sizeof out);
        DWORD n = GetProfileStringA(c.section, c.key, c.def, out, c.size);
        EXPECT_STREQ(out, c.want) << c.section << "/" << c.key;
        EXPECT_EQ(n, std::strlen(c.want));
    }
    char list[64];
    DWORD n = GetProfileStringA("intl", nullptr, "", list, sizeof list);
    EXPECT_EQ(n, 19u);
    EXPECT_EQ(std::string(list, n + 1), std::string("sthousand\0sDecimal\0\0", 20));
    // A list that does not fit is cut and still ends in two terminators.
    n = GetProfileStringA("intl", nullptr, "", list, 12);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(std::string(list, 12), std::string("sthousand\0\0\0", 12));
}

TEST_F(KernelTest, SystemProfileMissingGivesTheDefault)
{
    char out[8];
    EXPECT_EQ(GetProfileStringA("intl", "sThousand", ",", out, sizeof out), 1u);
    EXPECT_STREQ(out, ",");
}

TEST_F(KernelTest, MemoryFiguresAreTheMachines)
{
    unsigned long long totalKb = 0;
    FILE* f = std::fopen("/proc/meminfo", "r");
    ASSERT_NE(f, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, f))
        std::sscanf(line, "MemTotal: %llu kB", &totalKb);
    std::fclose(f);
    MEMORYSTATUS ms{};
    ms.dwLength = sizeof ms;
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(ms.dwLength, sizeof ms);
    EXPECT_EQ(ms.dwTotalPhys, SIZE_T(totalKb * 1024));
    EXPECT_GT(ms.dwAvailPhys, SIZE_T(0));
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    EXPECT_GE(ms.dwTotalPageFile, ms.dwTotalPhys);
}

TEST(HostHelpers, LeadBytesAreTheJapaneseCodePages)
{
    struct Case {
        unsigned char byte;
        bool lead;
    } cases[] = {
        {0x00, false}, {0x41, false}, {0x7F, false}, {0x80, false}, {0x81, true},
        {0x88, true},  {0x9F, true},  {0xA0, false}, {0xB1, false}, {0xDF, false},
        {0xE0, true},  {0xEA, true},  {0xFC, true},  {0xFD, false}, {0xFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vt::IsCp932Lead(c.byte), c.lead) << std::hex << int(c.byte);
}

TEST(HostHelpers, HostPathTurnsEveryBackslashIntoASlash)
{
    EXPECT_EQ(vt::HostPath("C:\\GAME\\BLOCK.BMP"), "C:/GAME/BLOCK.BMP");
    EXPECT_EQ(vt::HostPath("\\\\srv\\"), "//srv/");
    // Other bytes pass through, non-UTF-8 bytes too (a CP932 name of the file system).
    EXPECT_EQ(vt::HostPath("dir/\x83\x7C.bmp"), "dir/\x83\x7C.bmp");
    EXPECT_EQ(vt::HostPath(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(vt::HostPath(std::string_view("a\\b\0c\\d", 7)), std::string("a/b\0c/d", 7));
}

TEST_F(KernelTest, MemInfoReadsTheFourFiguresInBytes)
{
    Write(home + "/meminfo",
          "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:   12000000 kB\n"
          "SwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n");
    vt::MemInfo m;
    ASSERT_TRUE(vt::ReadMemInfo(&m, (home + "/meminfo").c_str()));
    EXPECT_EQ(m.total, 16000000ull * 1024);
    EXPECT_EQ(m.available, 12000000ull * 1024);  // above 4 GB: no 32-bit cut
    EXPECT_EQ(m.swapTotal, 2000000ull * 1024);
    EXPECT_EQ(m.swapFree, 1500000ull * 1024);
    EXPECT_TRUE(m.haveTotal);
    EXPECT_TRUE(m.haveAvailable);
    // An old kernel without MemAvailable: the flag says so.
    Write(home + "/meminfo", "MemTotal: 1000 kB\nMemFree: 10 kB\n");
    ASSERT_TRUE(vt::ReadMemInfo(&m, (home + "/meminfo").c_str()));
    EXPECT_TRUE(m.haveTotal);
    EXPECT_FALSE(m.haveAvailable);
    EXPECT_EQ(m.available, 0u);
    EXPECT_FALSE(vt::ReadMemInfo(&m, (home + "/missing").c_str()));
}

// Widths and precisions, the ones written with more digits than an int holds included: the
// output never passes its 1024 bytes (1023 and the terminator), whatever the format asks for.
TEST(WsprintfWidths, WidthAndPrecisionAreBounded)
{
    struct Case {
        const char* format;
        int kind;  // 0: unsigned 42, 1: int -42, 2: the string "abcdef"
        std::string want;
    } cases[] = {
        {"[%10u]", 0, "[        42]"},
        {"[%-10u]", 0, "[42        ]"},
        {"[%010u]", 0, "[0000000042]"},
        {"[%.5u]", 0, "[00042]"},
        {"[%8.5d]", 1, "[  -00042]"},
        {"[%08.5d]", 1, "[  -00042]"},  // a precision wins over the '0' flag
        {"[%.3x]", 0, "[02a]"},
        {"[%.3s]", 2, "[abc]"},
        {"[%5.2s]", 2, "[   ab]"},
        {"[%-5.2s]", 2, "[ab   ]"},
        {"[%.0s]", 2, "[]"},
        {"[%.99999999999s]", 2, "[abcdef]"},
        {"[%.4294967298s]", 2, "[abcdef]"},  // 2^32 + 2: no wrap to 2
        // Widths of 10 digits and more: at most the whole output.
        {"%4294967338u", 0, std::string(1022, ' ') + "4"},  // 2^32 + 42: no wrap to 42
        {"%2147483648d", 1, std::string(1021, ' ') + "-4"},
        {"%-99999999999999999999s|", 2, "abcdef" + std::string(1017, ' ')},
        {"%01000000000000u", 0, std::string(1022, '0') + "4"},
        {"[%1024.1030u]", 0, "[" + std::string(1022, '0')},
    };
    std::vector<char> out(4096);
    for (const Case& c : cases) {
        std::fill(out.begin(), out.end(), 'Z');
        int n = c.kind == 0   ? wsprintfA(out.data(), c.format, 42u)
                : c.kind == 1 ? wsprintfA(out.data(), c.format, -42)
                              : wsprintfA(out.data(), c.format, "abcdef");
        EXPECT_EQ(std::string(out.data()), c.want) << c.format;
        EXPECT_EQ(n, static_cast<int>(c.want.size())) << c.format;
        EXPECT_LE(n, 1023) << c.format;
        EXPECT_EQ(out[size_t(n) + 1], 'Z') << c.format << ": nothing written past the end";
    }
}

TEST_F(KernelTest, TickCountCountsMilliseconds)
{
    DWORD a = GetTickCount();
    usleep(50000);
    DWORD b = GetTickCount();
    EXPECT_GE(b - a, 45u);
    EXPECT_LT(b - a, 1000u);
}

}  // namespace
