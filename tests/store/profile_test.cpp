// Private profiles: reads of damaged files, writes that keep every other line, atomic
// replacement under a kill, and two writers at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/kernel/profile.h"
#include "platform/turn.h"
#include "platform/winapi.h"
#include "tests/store/home.h"

namespace {

constexpr const char* INI = "VITR.INI";

class Profile : public TempHome {
protected:
    std::string File() const { return PathOf(INI); }
    static std::string Get(const char* section, const char* key, const char* def = "<def>")
    {
        char buffer[256];
        std::memset(buffer, 'Z', sizeof buffer);
        DWORD n = GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, INI);
        EXPECT_EQ(n, std::strlen(buffer));
        return buffer;
    }
    static UINT Int(const char* section, const char* key, int def = 777)
    {
        return GetPrivateProfileIntA(section, key, def, INI);
    }
    // Three copies write 60 keys each at once. With perTurn, each copy runs a message loop
    // that saves every perTurn writes, and reads what the others saved as it goes.
    static void WritersAtOnce(int perTurn)
    {
        constexpr int kWriters = 3, kKeys = 60;
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; w++) {
            pid_t pid = fork();
            if (pid == 0) {
                vt::LoopEndsTurns(perTurn > 0);
                for (int i = 0; i < kKeys; i++) {
                    std::string key = "K" + std::to_string(w) + "_" + std::to_string(i);
                    WritePrivateProfileStringA("HISCORE1", key.c_str(), std::to_string(i).c_str(),
                                               INI);
                    if (perTurn && i % perTurn == perTurn - 1) {
                        GetPrivateProfileIntA("HISCORE1", "K0_0", 0, INI);
                        vt::EndTurn();
                    }
                }
                vt::EndTurn();
                _exit(0);
            }
            children.push_back(pid);
        }
        for (pid_t c : children)
            waitpid(c, nullptr, 0);
        for (int w = 0; w < kWriters; w++)
            for (int i = 0; i < kKeys; i++) {
                std::string key = "K" + std::to_string(w) + "_" + std::to_string(i);
                EXPECT_EQ(Int("HISCORE1", key.c_str(), -1), static_cast<UINT>(i)) << key;
            }
    }
};

// Mixed line ends, garbage and binary bytes, a key before any section, no final newline.
const std::string kDamaged = std::string("KEY=before\r\n") + std::string("\0\xFF\xFE garbage\n", 12) +
                             "[vitr]\r\n"
                             "XPOS = 12 \r\n"
                             "ypos=70000\n"
                             "BAD=abc\n"
                             "PART=42abc\n"
                             "SPACE=   7\n"
                             "NEG=-10\n"
                             "QUOTED=\"C:\\A B.BMP\"\n"
                             "EMPTY=\n"
                             "no equals sign here\n"
                             "[OPTION]\n"
                             "LEVEL=1\n"
                             "\n"
                             "[FILE]\n"
                             "PICTURE=\x83\x7B.BMP";

TEST_F(Profile, ReadsOfADamagedFileReturnWhatThePlatformWould)
{
    WriteBytes(File(), kDamaged);
    struct Case {
        const char* section;
        const char* key;
        std::string text;
        UINT number;
    };
    const std::vector<Case> cases = {
        {"VITR", "XPOS", "12", 12},
        {"Vitr", "YPOS", "70000", 70000 & 0xFFFF},  // cut to 16 bits
        {"VITR", "BAD", "abc", 0},
        {"VITR", "PART", "42abc", 42},
        {"VITR", "SPACE", "7", 7},
        {"VITR", "NEG", "-10", 0},
        {"VITR", "QUOTED", "C:\\A B.BMP", 0},
        {"VITR", "EMPTY", "", 0},
        {"option", "level", "1", 1},
        {"FILE", "PICTURE", "\x83\x7B.BMP", 0},
        {"VITR", "KEY", "<def>", 777},      // the key before any section belongs to none
        {"OPTION", "XPOS", "<def>", 777},   // a key of another section
        {"NOSUCH", "XPOS", "<def>", 777},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.text) << c.section << "." << c.key;
        EXPECT_EQ(Int(c.section, c.key), c.number) << c.section << "." << c.key;
    }
    // A short buffer gets the text cut to fit, terminated.
    char small[4];
    EXPECT_EQ(GetPrivateProfileStringA("FILE", "PICTURE", "", small, sizeof small, INI), 3u);
    EXPECT_EQ(std::string(small), "\x83\x7B.");
    EXPECT_EQ(ReadBytes(File()), kDamaged);  // reading changes nothing
}

TEST_F(Profile, NoFileReadsAsDefaults)
{
    EXPECT_EQ(Get("VITR", "VERSION", "none"), "none");
    EXPECT_EQ(Int("VITR", "VERSION", 0), 0u);
    EXPECT_EQ(Int("VITR", "EXPANDSIZE", 64), 64u);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(Profile, AWriteKeepsEveryOtherLineByteForByte)
{
    WriteBytes(File(), kDamaged);
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "5", INI));        // replaced
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", "MODE", "1", INI));      // new key
    ASSERT_TRUE(WritePrivateProfileStringA("FILE", "SOUND1", "X.WAV", INI));  // after no newline
    ASSERT_TRUE(WritePrivateProfileStringA("HISCORE1", "BEGINER1", "0", INI));  // new section
    std::string expected = kDamaged;
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("XPOS = 12 \r\n", "XPOS=5\r\n");
    replace("LEVEL=1\n\n", "LEVEL=1\nMODE=1\r\n\n");  // the file's first line end is CRLF
    expected += "\r\nSOUND1=X.WAV\r\n";
    expected += "\r\n[HISCORE1]\r\nBEGINER1=0\r\n";
    EXPECT_EQ(ReadBytes(File()), expected);
    EXPECT_EQ(Int("VITR", "XPOS"), 5u);
    EXPECT_EQ(Get("FILE", "PICTURE"), "\x83\x7B.BMP");
}

// A line written gets the file's own line end (its first line's; CRLF in a new file), and a
// key written again keeps its line's own end, or none on a last line that has none.
TEST(ProfileText, WritesKeepTheLineEndsOfTheFile)
{
    const struct {
        const char* text;
        const char* key;
        const char* value;
        const char* written;
    } cases[] = {
        {"", "X", "1", "[A]\r\nX=1\r\n"},
        {"[A]\nX=1\n", "Y", "2", "[A]\nX=1\nY=2\n"},
        {"[B]\nX=1\n", "Y", "2", "[B]\nX=1\n\n[A]\nY=2\n"},
        {"[A]\r\nX=1\nY=1\r\n", "X", "2", "[A]\r\nX=2\nY=1\r\n"},
        {"[A]\r\nX=1", "X", "2", "[A]\r\nX=2"},
        {"[A]\nX=1", "Y", "2", "[A]\nX=1\nY=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        ASSERT_TRUE(vt::profile::WriteText(text, "A", c.key, c.value));
        EXPECT_EQ(text, c.written);
    }
}

TEST_F(Profile, KeysAndSectionsMatchWithoutRegardToCaseAndAreRemovedByNull)
{
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "1", INI));
    ASSERT_TRUE(WritePrivateProfileStringA("vitr", "xpos", "2", INI));
    ASSERT_TRUE(WritePrivateProfileStringA("Vitr", "YPOS", "3", INI));
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", "HINT", "1", INI));
    EXPECT_EQ(ReadBytes(File()), "[VITR]\r\nxpos=2\r\nYPOS=3\r\n\r\n[OPTION]\r\nHINT=1\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", nullptr, INI));
    EXPECT_EQ(Int("VITR", "XPOS", 9), 9u);
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", nullptr, nullptr, INI));
    EXPECT_EQ(ReadBytes(File()), "[OPTION]\r\nHINT=1\r\n");
}

TEST_F(Profile, AProfileThatIsALinkStaysALink)
{
    std::filesystem::create_directory(PathOf("dotfiles"));
    WriteBytes(PathOf("dotfiles/vitr.ini"), "[VITR]\r\nXPOS=1\r\n");
    std::filesystem::create_symlink("dotfiles/vitr.ini", File());
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "2", INI));
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(ReadBytes(PathOf("dotfiles/vitr.ini")), "[VITR]\r\nXPOS=2\r\n");
}

TEST_F(Profile, ALineBreakInATextCannotForgeLines)
{
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "VERSION", "100", INI));
    const std::string before = ReadBytes(File());
    EXPECT_FALSE(WritePrivateProfileStringA("FILE", "PICTURE", "A.BMP\r\n[VITR]\r\nVERSION=5", INI));
    EXPECT_FALSE(WritePrivateProfileStringA("FILE", "PIC\nVERSION", "1", INI));
    EXPECT_FALSE(WritePrivateProfileStringA("VITR]\n[X", "K", "1", INI));
    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_EQ(Int("VITR", "VERSION"), 100u);
}

// A key written must read back: a key whose line would be a section header or a comment, and
// a name with blanks at its ends (which the file's names never keep), are refused. A removal
// of such a name finds nothing to remove, as before.
TEST_F(Profile, AKeyThatWouldNotReadBackIsRefused)
{
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "1", INI));
    const std::string before = ReadBytes(File());
    const struct {
        const char* section;
        const char* key;
    } cases[] = {
        {"VITR", "[FILE"},  // "[FILE=2" would start a section: the next key of VITR lands there
        {"VITR", ";XPOS"},  // a comment
        {"VITR", " XPOS"},
        {"VITR", "XPOS\t"},
        {" VITR", "XPOS"},  // "[ VITR]" is VITR once more, a section the reader never reaches
        {"VITR ", "YPOS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, "2", INI));
        EXPECT_EQ(ReadBytes(File()), before);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, nullptr, INI));
        EXPECT_EQ(ReadBytes(File()), before);
    }
    EXPECT_EQ(Int("VITR", "XPOS"), 1u);
}

TEST_F(Profile, ATenMegabyteFileOfGarbageReadsAndWrites)
{
    std::mt19937 rng(7);
    std::string big;
    big.reserve(10 << 20);
    while (big.size() < (10u << 20)) {
        char c = static_cast<char>(rng());
        big += c == '[' ? 'x' : c;  // no accidental section headers
    }
    big += "\n[VITR]\nXPOS=3\n";
    WriteBytes(File(), big);
    EXPECT_EQ(Int("VITR", "XPOS"), 3u);
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "4", INI));
    std::string after = ReadBytes(File());
    ASSERT_EQ(after.size(), big.size());
    EXPECT_EQ(after.compare(0, big.size() - 2, big, 0, big.size() - 2), 0);
    EXPECT_EQ(Int("VITR", "XPOS"), 4u);
}

// Random files built from awkward lines: every write reads back, a second write of the same
// text changes nothing, and every line that does not name the key survives in order.
TEST_F(Profile, RandomDamagedFilesKeepTheirOtherLines)
{
    const std::vector<std::string> pool = {
        "[VITR]", "[vitr]", " [ Option ] ", "[FILE", "XPOS=1", "xpos = 2", "KEY=before",
        "; comment", "garbage \x01\x02", std::string("\xFF\xFE\0binary", 9), "=novalue",
        "noequals", "", "   ", "LEVEL=\"2\"", "\x83\x7B=\x83\x5E", std::string(5000, 'z'),
        "[HISCORE1]", "BEGINER1=5", "MUSIC1=C:\\A.MID", "\r",
    };
    const char* const sections[] = {"VITR", "OPTION", "HISCORE1", "FILE", "NEW"};
    const char* const keys[] = {"XPOS", "LEVEL", "BEGINER1", "MUSIC1"};
    auto kept = [](const std::string& text, const std::string& key, const std::string& section) {
        std::string lowerKey;
        for (char c : key)
            lowerKey += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            pos = nl == std::string::npos ? text.size() : nl + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::string lower;
            for (char c : line)
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (line.find_first_not_of(" \t\r") == std::string::npos ||
                lower.find(lowerKey) != std::string::npos || line == "[" + section + "]")
                continue;
            out.push_back(line);
        }
        return out;
    };
    std::mt19937 rng(2026);
    for (int round = 0; round < 300; round++) {
        std::string text;
        int lines = static_cast<int>(rng() % 12);
        for (int i = 0; i < lines; i++) {
            text += pool[rng() % pool.size()];
            const char* ends[] = {"\r\n", "\n", "\r\n"};
            if (i + 1 < lines || rng() % 2)
                text += ends[rng() % 3];
        }
        WriteBytes(File(), text);
        const char* section = sections[rng() % 5];
        const char* key = keys[rng() % 4];
        std::string value = "v" + std::to_string(round);
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value.c_str(), INI)) << round;
        EXPECT_EQ(Get(section, key), value) << "round " << round;
        std::string once = ReadBytes(File());
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value.c_str(), INI));
        EXPECT_EQ(ReadBytes(File()), once) << "round " << round;
        EXPECT_EQ(kept(once, key, section), kept(text, key, section)) << "round " << round;
    }
}

// Every file the writer can leave: the fixed lines, and XPOS holding one of its values.
bool IsWholeFile(const std::string& text, const std::string& head, const std::string& tail)
{
    if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string line = text.substr(head.size(), text.size() - head.size() - tail.size());
    // "XPOS=V" + (i % 300) x's + i + "\r\n"
    if (line.rfind("XPOS=V", 0) != 0 || line.size() < 9 || line.substr(line.size() - 2) != "\r\n")
        return false;
    std::string value = line.substr(6, line.size() - 8);
    size_t xs = value.find_first_not_of('x');
    if (xs == std::string::npos || value.find_first_not_of("0123456789", xs) != std::string::npos)
        return false;
    return xs == std::stoul(value.substr(xs)) % 300;
}

TEST_F(Profile, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    std::string head = "; kept\r\n[VITR]\r\n";
    std::string tail;
    for (int i = 0; i < 400; i++)
        tail += "KEY" + std::to_string(i) + "=" + std::string(20, 'a' + i % 26) + "\r\n";
    WriteBytes(File(), head + "XPOS=V0\r\n" + tail);
    std::mt19937 rng(42);
    for (int round = 0; round < 40; round++) {
        pid_t child = fork();
        if (child == 0) {
            for (unsigned i = 1;; i++) {
                std::string v = "V" + std::string(i % 300, 'x') + std::to_string(i);
                WritePrivateProfileStringA("VITR", "XPOS", v.c_str(), INI);
            }
        }
        usleep(200 + rng() % 3000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string text = ReadBytes(File());
        ASSERT_TRUE(IsWholeFile(text, head, tail)) << "round " << round << ": " << text.size();
    }
    // The next write clears what killed writers left behind.
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "V0", INI));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VITR.INI", "VITR.INI.lock"}));
}

TEST_F(Profile, TwoWritersAtOnceLoseNoKey) { WritersAtOnce(0); }

// A copy that ends removes the lock files it made, whether its writes were saved at once or
// at the end of a turn; a lock another copy holds at that moment stays with that copy.
TEST_F(Profile, LockFilesGoWithTheCopyThatMadeThem)
{
    const std::string lock = File() + ".lock";
    int round = 0;
    for (bool perTurn : {false, true})
        for (bool heldElsewhere : {false, true}) {
            const std::string value = std::to_string(++round);  // a new text is saved each time
            int go[2], saved[2];
            ASSERT_EQ(pipe(go), 0);
            ASSERT_EQ(pipe(saved), 0);
            pid_t child = fork();
            if (child == 0) {
                vt::LoopEndsTurns(perTurn);
                WritePrivateProfileStringA("VITR", "XPOS", value.c_str(), INI);
                vt::EndTurn();
                (void)!write(saved[1], "s", 1);
                char c;
                (void)!read(go[0], &c, 1);
                std::exit(0);
            }
            char c;
            ASSERT_EQ(read(saved[0], &c, 1), 1);
            struct stat st;
            EXPECT_EQ(lstat(lock.c_str(), &st), 0) << "no lock file made";
            int mine = heldElsewhere ? vt::TakeLockFile(lock.c_str(), false, 0644) : -1;
            EXPECT_EQ(mine >= 0, heldElsewhere);
            (void)!write(go[1], "g", 1);
            waitpid(child, nullptr, 0);
            EXPECT_EQ(lstat(lock.c_str(), &st) == 0, heldElsewhere)
                << (perTurn ? "per turn" : "at once") << (heldElsewhere ? ", held" : "");
            if (mine >= 0)
                vt::DropLockFile(lock.c_str(), mine);
            EXPECT_EQ(Get("VITR", "XPOS"), value);
            for (int fd : {go[0], go[1], saved[0], saved[1]})
                close(fd);
        }
}

TEST_F(Profile, AFileChangedInPlaceIsReadAgain)
{
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "1", INI));
    EXPECT_EQ(Int("VITR", "XPOS"), 1u);
    WriteBytes(File(), "[VITR]\r\nXPOS=2\r\n");  // same size, same file, at once
    EXPECT_EQ(Int("VITR", "XPOS"), 2u);
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "YPOS", "3", INI));
    EXPECT_EQ(ReadBytes(File()), "[VITR]\r\nXPOS=2\r\nYPOS=3\r\n");
}

// Once a file's time lies well behind its read, the lines in memory are trusted while the
// file stays the same; another copy's save or an editor's is still read at the next call.
TEST_F(Profile, AFileChangedAfterItsReadHasSettledIsReadAgain)
{
    WriteBytes(File(), "[VITR]\r\nXPOS=1\r\n");
    const timespec aSecondAgo[2] = {{0, UTIME_OMIT}, {time(nullptr) - 1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, File().c_str(), aSecondAgo, 0), 0);
    EXPECT_EQ(Int("VITR", "XPOS"), 1u);
    EXPECT_EQ(Int("VITR", "XPOS"), 1u);  // from memory now
    WriteBytes(File(), "[VITR]\r\nXPOS=22\r\n");  // another copy, or an editor
    EXPECT_EQ(Int("VITR", "XPOS"), 22u);
}

// Something that is not a regular file where a profile or its lock file is: never waited
// for (an open of a FIFO would wait for a writer), read as a file that cannot be read, and
// never written through or replaced.
struct Odd {
    const char* what;
    void (*make)(const std::string& path);
    bool (*still)(const std::string& path);  // the thing is still there, as it was
};
void PrintTo(const Odd& o, std::ostream* os) { *os << o.what; }

mode_t TypeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

const Odd kOdd[] = {
    {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
     [](const std::string& p) { return TypeOf(p) == S_IFIFO; }},
    {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
     [](const std::string& p) { return TypeOf(p) == S_IFDIR; }},
    {"socket",
     [](const std::string& p) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         ASSERT_LT(p.size(), sizeof addr.sun_path);
         std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         close(fd);
     },
     [](const std::string& p) { return TypeOf(p) == S_IFSOCK; }},
    {"link to /dev/zero",
     [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
     [](const std::string& p) { return TypeOf(p) == S_IFLNK && TypeOf("/dev/zero") == S_IFCHR; }},
    {"link to /dev/null",
     [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
     [](const std::string& p) { return TypeOf(p) == S_IFLNK && TypeOf("/dev/null") == S_IFCHR; }},
};

std::string CaseName(const char* what)
{
    std::string name;
    for (const char* c = what; *c; c++)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class NotARegularFile : public Profile,
                        public ::testing::WithParamInterface<std::tuple<const char*, Odd, bool>> {
protected:
    void SetUp() override
    {
        Profile::SetUp();
        alarm(20);  // a wait on the FIFO ends the test instead of hanging it
    }
    void TearDown() override
    {
        alarm(0);
        vt::LoopEndsTurns(false);
        Profile::TearDown();
    }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(NotARegularFile, IsReadAsUnreadableAndNeverWrittenThrough)
{
    const auto& [where, odd, gathered] = GetParam();
    const std::string name = where;
    const bool isLock = name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
    const std::string profile = isLock ? name.substr(0, name.size() - 5) : name;
    const std::string kept = "[VITR]\r\nXPOS=5\r\n";
    if (isLock)
        WriteBytes(PathOf(profile), kept);
    odd.make(PathOf(name));
    const auto before = Listing();
    vt::LoopEndsTurns(gathered);

    char out[32] = "";
    GetPrivateProfileStringA("VITR", "XPOS", "def", out, sizeof out, profile.c_str());
    EXPECT_STREQ(out, isLock ? "5" : "def");  // readers need no lock
    EXPECT_EQ(GetPrivateProfileIntA("VITR", "XPOS", 7, profile.c_str()), isLock ? 5u : 7u);
    EXPECT_FALSE(WritePrivateProfileStringA("VITR", "XPOS", "9", profile.c_str()));
    vt::EndTurn();
    EXPECT_TRUE(odd.still(PathOf(name))) << "replaced";
    EXPECT_EQ(Listing(), before) << "a file was left or removed";
    if (isLock) {
        EXPECT_EQ(ReadBytes(PathOf(profile)), kept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotARegularFile,
    ::testing::Combine(::testing::Values("VITR.INI", "WIN.INI", "VITR.INI.lock"),
                       ::testing::ValuesIn(kOdd), ::testing::Bool()),
    [](const auto& info) {
        return CaseName(std::get<0>(info.param)) + "_" + CaseName(std::get<1>(info.param).what) +
               (std::get<2>(info.param) ? "_in_a_turn" : "");
    });

// A link in place of a lock file is never followed, dangling or not: opening it to make the
// lock would make or lock its target, wherever it points. It is a lock file that cannot be
// used, found by the write, or by the save at the turn's end when it came during the turn.
TEST_F(Profile, ALinkAsTheLockFileIsNeverFollowed)
{
    std::filesystem::create_directory(PathOf("elsewhere"));
    const std::string kept = "[VITR]\r\nXPOS=5\r\n";
    const struct {
        const char* what;
        bool dangling, gathered, duringTurn;
    } cases[] = {
        {"dangling", true, false, false},
        {"dangling, in a turn", true, true, false},
        {"dangling, made during the turn", true, true, true},
        {"to a file", false, false, false},
        {"to a file, in a turn", false, true, false},
        {"to a file, made during the turn", false, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "P" + std::to_string(++n) + ".INI";
        const std::string link = PathOf(name + ".lock"), target = PathOf("elsewhere/" + name);
        WriteBytes(PathOf(name), kept);
        if (!c.dangling)
            WriteBytes(target, "mine");
        vt::LoopEndsTurns(c.gathered);
        if (!c.duringTurn) {
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        }
        EXPECT_EQ(WritePrivateProfileStringA("VITR", "XPOS", "9", name.c_str()), c.duringTurn);
        if (c.duringTurn) {
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        }
        ::testing::internal::CaptureStderr();
        vt::EndTurn();
        const std::string said = ::testing::internal::GetCapturedStderr();
        vt::LoopEndsTurns(false);
        // Only a save at the turn's end has a write to tell of.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.duringTurn ? 1 : 0) << said;
        EXPECT_EQ(said.find(home) != std::string::npos, c.duringTurn) << said;
        EXPECT_EQ(TypeOf(link), S_IFLNK);
        if (c.dangling) {
            EXPECT_FALSE(std::filesystem::exists(target)) << "the link's target was made";
        } else {
            EXPECT_EQ(ReadBytes(target), "mine");
        }
        EXPECT_EQ(ReadBytes(PathOf(name)), kept);
        // The game runs on: once the link is gone, writes are saved again, with the turn's.
        ASSERT_EQ(unlink(link.c_str()), 0);
        EXPECT_TRUE(WritePrivateProfileStringA("VITR", "YPOS", "1", name.c_str()));
        EXPECT_EQ(ReadBytes(PathOf(name)),
                  std::string("[VITR]\r\nXPOS=") + (c.duringTurn ? "9" : "5") + "\r\nYPOS=1\r\n");
    }
}

// A data folder whose path holds bytes that mean something elsewhere, or that are not UTF-8.
TEST_F(Profile, AProfileInAnyFolderReadsBackInAnotherProcess)
{
    for (std::string dir : {"/" + home + "/a", home + "/100%41", home + "/why?x=1#2",
                            home + "/ my  settings ", home + "/\xFF\xFE\x83\x7B\x80"}) {
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
        setenv("VT_HOME", dir.c_str(), 1);
        ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "12", INI)) << dir;
        pid_t child = fork();
        if (child == 0)
            _exit(GetPrivateProfileIntA("VITR", "XPOS", 0, INI) == 12 ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir;
        EXPECT_EQ(ReadBytes(dir + "/VITR.INI"), "[VITR]\r\nXPOS=12\r\n") << dir;
    }
}

// In a turn of the message loop the writes are gathered and saved together when the turn
// ends: until then another copy sees the old file; once it has ended a kill loses nothing.
TEST_F(Profile, WritesOfATurnAreSavedWhenItEndsAndSurviveAKill)
{
    WriteBytes(File(), "; kept\r\n[VITR]\r\nXPOS=0\r\n");
    const std::string before = ReadBytes(File());
    Handshake talk;
    pid_t child = fork();
    if (child == 0) {
        vt::LoopEndsTurns();
        for (int i = 0; i < 30; i++) {
            std::string key = "K" + std::to_string(i);
            if (!WritePrivateProfileStringA("VITR", key.c_str(), std::to_string(i).c_str(), INI))
                _exit(1);
        }
        if (GetPrivateProfileIntA("VITR", "K29", 0, INI) != 29)
            _exit(2);  // this copy reads its own writes at once
        if (!talk.TellParent() || !talk.HearParent())
            _exit(3);
        vt::EndTurn();
        // The next turn is killed before it ends.
        WritePrivateProfileStringA("VITR", "XPOS", "lost", INI);
        if (!talk.TellParent())
            _exit(4);
        pause();
        _exit(5);
    }
    ASSERT_TRUE(talk.HearChild());
    EXPECT_EQ(ReadBytes(File()), before) << "another copy sees a turn half done";
    ASSERT_TRUE(talk.TellChild());
    ASSERT_TRUE(talk.HearChild());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::string expected = "; kept\r\n[VITR]\r\nXPOS=0\r\n";
    for (int i = 0; i < 30; i++)
        expected += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    EXPECT_EQ(ReadBytes(File()), expected);
}

TEST_F(Profile, TwoCopiesSavingTheirTurnsAtOnceLoseNoKey) { WritersAtOnce(4); }

// The background sync waits for a pause in the saves, but not for ever: a window dragged for
// seconds, which saves its place every 50 ms, has its file synced about once a second, and
// not at every save.
TEST_F(Profile, SavesThatNeverPauseAreSyncedAboutOnceASecond)
{
    using std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    vt::LoopEndsTurns();
    ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "0", INI));
    vt::EndTurn();
    std::this_thread::sleep_for(milliseconds(300));  // synced, and the syncer waits for the next
    const unsigned before = vt::profile::BackgroundSyncs();
    unsigned writes = 0;
    for (auto start = Clock::now(); Clock::now() - start < milliseconds(3000); writes++) {
        const std::string value = std::to_string(writes + 1);
        ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", value.c_str(), INI));
        vt::EndTurn();
        std::this_thread::sleep_for(milliseconds(50));
    }
    const unsigned syncs = vt::profile::BackgroundSyncs() - before;
    vt::LoopEndsTurns(false);
    EXPECT_GE(syncs, 2u) << writes << " writes";
    EXPECT_LE(syncs, writes / 4) << writes << " writes";
}

// A data folder that cannot be used: reads give the defaults, writes fail, in a turn too,
// and the program says so once.
TEST_F(Profile, AFileInPlaceOfTheDataFolderFailsEveryWriteAndIsReportedOnce)
{
    const std::string dir = PathOf("vitrel");
    WriteBytes(dir, "not a folder");
    setenv("VT_HOME", dir.c_str(), 1);
    ::testing::internal::CaptureStderr();
    for (bool gathered : {false, true}) {
        vt::LoopEndsTurns(gathered);
        EXPECT_EQ(Int("VITR", "XPOS", 9), 9u);
        EXPECT_FALSE(WritePrivateProfileStringA("VITR", "XPOS", "1", INI)) << gathered;
        vt::EndTurn();
    }
    vt::LoopEndsTurns(false);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(dir), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(ReadBytes(dir), "not a folder");
}

// A normal exit saves the turn that was still running.
TEST_F(Profile, AnExitSavesTheTurnThatWasStillRunning)
{
    pid_t child = fork();
    if (child == 0) {
        vt::LoopEndsTurns();
        WritePrivateProfileStringA("VITR", "XPOS", "44", INI);
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(File()), "[VITR]\r\nXPOS=44\r\n");
}

}  // namespace
