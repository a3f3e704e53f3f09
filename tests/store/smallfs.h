// A small file system of a test's own: a tmpfs mounted in a child process's own mount
// namespace (and, for an ordinary user, its own user namespace), gone with the child.
// Where the system allows no such mount the child says why and the test is skipped.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/readall.h"

namespace smallfs {

constexpr int CANNOT_MOUNT = 77;  // the child's status when no mount was allowed

inline bool WriteFile(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// In the child: a mount namespace of its own, with a tmpfs of size (as mount(8) takes it,
// "512k") on dir. False with the reason in *why.
inline bool MountOwn(const std::string& dir, const char* size, std::string* why)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            *why = std::string("no user and mount namespace: ") + std::strerror(errno);
            return false;
        }
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            *why = std::string("no identity in the user namespace: ") + std::strerror(errno);
            return false;
        }
    } else if (unshare(CLONE_NEWNS) != 0) {
        *why = std::string("no mount namespace: ") + std::strerror(errno);
        return false;
    }
    // Nothing mounted here reaches the system's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("mounts stay shared: ") + std::strerror(errno);
        return false;
    }
    if (mount("vt-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              (std::string("size=") + size + ",mode=0700").c_str()) != 0) {
        *why = std::string("no tmpfs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The file system on dir made read-only, in the child.
inline bool RemountReadOnly(const std::string& dir)
{
    return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 nullptr) == 0;
}

// Fills the file system of path until not one more byte fits.
inline bool Fill(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::string chunk(65536, 'f');
    for (size_t size : {size_t(65536), size_t(4096), size_t(1)})
        while (write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    bool full = errno == ENOSPC;
    close(fd);
    return full;
}

// Runs body in a child process with a tmpfs of size on dir (made if missing); its gtest
// failures are the child's own, and show in its output. Skips the test where no mount is
// allowed. The body runs as the owner of the file system, and ends with the child.
template <typename Body>
void InChild(const std::string& dir, const char* size, Body body)
{
    mkdir(dir.c_str(), 0700);
    int why[2];
    ASSERT_EQ(pipe(why), 0);
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(why[0]);
        std::string reason;
        if (!MountOwn(dir, size, &reason)) {
            (void)!write(why[1], reason.data(), reason.size());
            _exit(CANNOT_MOUNT);
        }
        close(why[1]);
        body();
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(why[1]);
    const std::string reason = vt::testing::ReadToEnd(why[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_MOUNT)
        GTEST_SKIP() << "a small file system of the test's own cannot be mounted here ("
                     << reason << ")";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part in the child failed (its messages are above)";
}

}  // namespace smallfs
