// Private profiles whose saves fail after their writes have answered: a full disk under the
// writes of a turn, and a background sync that fails. Each is said once; the writes after it
// are saved at once and answer for themselves, and the first save that succeeds again takes
// along what the failure held back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/profile.h"
#include "platform/turn.h"
#include "platform/winapi.h"
#include "tests/store/home.h"

namespace {

constexpr const char* INI = "VITR.INI";

std::string Write(const char* key, const char* text)
{
    return WritePrivateProfileStringA("VITR", key, text, INI) ? "TRUE" : "FALSE";
}

std::string Int(const char* key) { return std::to_string(GetPrivateProfileIntA("VITR", key, 0, INI)); }

bool WriteAll(int fd, const std::string& s)
{
    return write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
}

// Gives this process a mount namespace of its own (in a user namespace of its own where it
// may not mount otherwise) and a tmpfs of size on dir. "" when done, else why not.
std::string MountTmpfs(const std::string& dir, const std::string& size)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace may be made here: ") + std::strerror(errno);
        const std::pair<const char*, std::string> maps[] = {
            {"/proc/self/setgroups", "deny"},
            {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
            {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"},
        };
        for (const auto& [file, text] : maps) {
            const int fd = open(file, O_WRONLY | O_CLOEXEC);
            const bool done = fd >= 0 && WriteAll(fd, text);
            if (fd >= 0)
                close(fd);
            if (!done)
                return std::string("cannot map the user namespace: ") + std::strerror(errno);
        }
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    if (mount("vt-full", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              ("size=" + size + ",mode=0700").c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return "";
}

// Fills the file system with the file at path; "full" once a write finds no space.
std::string Fill(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    const std::string block(4096, 'f');
    int error = 0;
    for (int i = 0; i < 100000 && !error; i++)
        if (write(fd, block.data(), block.size()) < 0)
            error = errno;
    close(fd);
    return error == ENOSPC ? "full" : std::string("not full: ") + std::strerror(error);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        out.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

// The lines the program wrote itself, each after its name (a sanitizer's say at exit aside).
std::vector<std::string> Said(const std::string& text)
{
    std::vector<std::string> out;
    const std::string mark = std::string(program_invocation_short_name) + ": ";
    for (const std::string& line : Lines(text))
        if (line.rfind(mark, 0) == 0)
            out.push_back(line);
    return out;
}

// Standard error into a file, while it lives.
struct StderrTo {
    int saved = -1;
    explicit StderrTo(const std::string& path)
    {
        std::fflush(stderr);
        saved = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
    }
    ~StderrTo()
    {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
};

class ProfileFailure : public TempHome {
protected:
    void TearDown() override
    {
        vt::LoopEndsTurns(false);
        vt::profile::SetDataSyncForTests(nullptr);
        TempHome::TearDown();
    }
};

}  // namespace

// The writes of a turn on a full disk of 300 KB, in a child with a mount namespace of its
// own: each step's result as the child saw it, beside what it should be, and what it said,
// up to its exit on the full disk.
TEST_F(ProfileFailure, AFullDiskIsSaidOnceFailsTheNextWritesAndTheFirstSaveAfterTakesTheTurn)
{
    const std::string disk = PathOf("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    const std::string file = disk + "/" + INI, filler = disk + "/filler";
    const std::string one = "[VITR]\r\nXPOS=1\r\n";
    const std::string retried = "[VITR]\r\nXPOS=2\r\nYPOS=3\r\nWPOS=5\r\n";
    auto end = [] {
        vt::EndTurn();
        return std::string();
    };
    auto bytes = [&] { return ReadBytes(file); };
    const struct {
        const char* what;
        std::function<std::string()> run;
        std::string result;
    } steps[] = {
        {"a write in a turn", [] { return Write("XPOS", "1"); }, "TRUE"},
        {"the turn ends", end, ""},
        {"the file", bytes, one},
        {"the disk is filled", [&] { return Fill(filler); }, "full"},
        {"two writes in a turn", [] { return Write("XPOS", "2") + " " + Write("YPOS", "3"); },
         "TRUE TRUE"},
        {"the turn ends, its save fails", end, ""},
        {"this copy reads its writes", [] { return Int("XPOS") + " " + Int("YPOS"); }, "2 3"},
        {"the file", bytes, one},
        {"the next write, in a turn", [] { return Write("ZPOS", "4"); }, "FALSE"},
        {"a write of the value it has", [] { return Write("XPOS", "2"); }, "FALSE"},
        {"the turn ends", end, ""},
        {"a failed write is not kept", [] { return Int("ZPOS"); }, "0"},
        {"the file", bytes, one},
        {"space comes back", [&] { return unlink(filler.c_str()) == 0 ? "" : "not removed"; },
         ""},
        {"the next write, in a turn", [] { return Write("WPOS", "5"); }, "TRUE"},
        {"the file before the turn ends", bytes, retried},
        {"the turn ends", end, ""},
        {"a write in the next turn", [] { return Write("VPOS", "6"); }, "TRUE"},
        {"the file before it ends: gathered again", bytes, retried},
        {"the turn ends", end, ""},
        {"the file", bytes, retried + "VPOS=6\r\n"},
        // Said again: a save succeeded since; and the exit, which cannot save either.
        {"the disk is filled again", [&] { return Fill(filler); }, "full"},
        {"a write in a turn", [] { return Write("UPOS", "7"); }, "TRUE"},
        {"the turn ends, its save fails", end, ""},
        {"the next write", [] { return Write("UPOS", "8"); }, "FALSE"},
    };

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string said = PathOf("stderr");
    pid_t child = fork();
    if (child == 0) {
        alarm(30);
        close(out[0]);
        const std::string why = MountTmpfs(disk, "300k");
        if (!why.empty()) {
            WriteAll(out[1], "skip\t" + why + "\n");
            _exit(0);
        }
        const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err < 0 || dup2(err, 2) < 0)
            _exit(2);
        setenv("VT_HOME", disk.c_str(), 1);
        vt::LoopEndsTurns();
        for (const auto& s : steps) {
            std::string result = s.run();
            std::replace(result.begin(), result.end(), '\n', '|');
            WriteAll(out[1], std::string(s.what) + "\t" + result + "\n");
        }
        std::exit(0);
    }
    close(out[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << report;
    if (report.rfind("skip\t", 0) == 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted in a namespace of the test's own ("
                     << report.substr(5, report.size() - 6) << ")";

    std::vector<std::string> expected;
    for (const auto& s : steps) {
        std::string result = s.result;
        std::replace(result.begin(), result.end(), '\n', '|');
        expected.push_back(std::string(s.what) + "\t" + result);
    }
    EXPECT_EQ(Lines(report), expected);
    // Once a failure, with the folder and the cause, and the loss at the exit.
    const std::vector<std::string> lines = Said(ReadBytes(said));
    ASSERT_EQ(lines.size(), 3u) << ReadBytes(said);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(disk), std::string::npos) << line;
        EXPECT_NE(line.find(std::strerror(ENOSPC)), std::string::npos) << line;
    }
    EXPECT_NE(lines[2].find("lost"), std::string::npos) << lines[2];
}

namespace {
int FailingSync(int)
{
    errno = EIO;
    return -1;
}
}  // namespace

// The sync of a turn's save fails on the syncer's thread: said once, and the next write is
// saved at once, the file written again even when the value is the one it holds, and synced;
// once that save succeeds the writes are gathered again.
TEST_F(ProfileFailure, AFailedBackgroundSyncIsSaidOnceAndTheNextWriteSavesTheFileAgain)
{
    const std::string file = PathOf(INI);
    auto inode = [&] {
        struct stat st {};
        stat(file.c_str(), &st);
        return st.st_ino;
    };
    const std::string saidPath = PathOf("stderr");
    std::string said;
    {
        StderrTo capture(saidPath);
        vt::LoopEndsTurns();
        vt::profile::SetDataSyncForTests(FailingSync);
        ASSERT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "1", INI));
        vt::EndTurn();
        for (int i = 0; i < 500 && Said(said).empty(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            said = ReadBytes(saidPath);
        }
        vt::profile::SetDataSyncForTests(nullptr);
    }
    const std::vector<std::string> lines = Said(said);
    ASSERT_EQ(lines.size(), 1u) << said;
    EXPECT_NE(lines[0].find(home), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(std::strerror(EIO)), std::string::npos) << lines[0];

    const ino_t unsynced = inode();
    EXPECT_TRUE(WritePrivateProfileStringA("VITR", "XPOS", "1", INI));
    EXPECT_NE(inode(), unsynced) << "the file was not written again";
    EXPECT_EQ(ReadBytes(file), "[VITR]\r\nXPOS=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("VITR", "YPOS", "2", INI));
    EXPECT_EQ(ReadBytes(file), "[VITR]\r\nXPOS=1\r\n") << "not gathered again";
    vt::EndTurn();
    EXPECT_EQ(ReadBytes(file), "[VITR]\r\nXPOS=1\r\nYPOS=2\r\n");
}
