// Saving a profile's writes. A write changes the lines in memory and is saved by replacing
// the file atomically: the new text in a temporary file in the same folder, renamed over the
// file. Writers of one file take an flock on "<file>.lock", read the file again under it and
// apply their writes to what they find there, so two writers never lose each other's keys;
// readers need no lock, since the rename is atomic.
//
// While the message loop ends the turns (platform/turn.h), the writes of a turn are saved
// together when it ends and synced later (profilesync.cpp). A kill leaves the old or the new
// file; a power cut can lose only the writes of that second (replacing a file by rename orders
// its data before the rename on ext4 and btrfs). Without a loop every write is saved, and
// synced, before the call returns.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/host.h"
#include "platform/kernel/profileparts.h"

namespace vt::profile {

namespace {

// Replaces the file at path by text; 0, or the error that kept it. Without sync, the file is
// left to the syncer, as the one saved for profile.
int WriteAtomically(const std::string& path, const std::string& text, bool sync,
                    const std::string& profile)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    mode_t mode = 0644;
    if (stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    int error = fchmod(fd, mode) == 0 ? 0 : errno;
    size_t done = 0;
    while (!error && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (!error && sync && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        return error;
    }
    if (!sync) {
        SyncLater(path, profile);
        return 0;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 0;
}

// Temporary files of writers that died before their rename. Only a holder of the lock
// calls this, and every writer holds it while its temporary file exists.
void RemoveStaleTemporaries(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string prefix = "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

// Holds the writers' lock of one profile for its lifetime. The lock file must be a regular
// file: anything else in its place is never opened for writing, and the profile is not saved.
// A link is not followed, for its open would make or lock the file it names, anywhere. Every
// lock file made is removed at exit, when no other copy holds it.
auto& lockFiles = *new std::set<std::string>;  // never destroyed, as the profiles

class WriteLock {
public:
    explicit WriteLock(const std::string& path) : path_(path + ".lock")
    {
        fd_ = vt::TakeLockFile(path_.c_str(), true, 0644);
        if (fd_ >= 0)
            lockFiles.insert(path_);
    }
    ~WriteLock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

void RemoveLockFiles()
{
    for (const std::string& lock : lockFiles) {
        int fd = vt::TakeLockFile(lock.c_str(), false, 0644);
        if (fd >= 0)
            vt::DropLockFile(lock.c_str(), fd);
    }
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
}

std::set<std::string>& Failing()
{
    static auto& failing = *new std::set<std::string>;
    return failing;
}

void Failed(const std::string& path, const std::string& where, int error)
{
    if (!Failing().insert(path).second)
        return;
    size_t slash = path.rfind('/');
    std::fprintf(stderr,
                 "%s: cannot save %s in %s: %s; the settings will be saved with the next "
                 "change.\n",
                 program_invocation_short_name, path.c_str() + (slash + 1),
                 FolderOf(where).c_str(), std::strerror(error ? error : EIO));
}

bool LockUnusable(const std::string& path)
{
    struct stat st;
    return lstat((path + ".lock").c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT;
}

// Saves a profile's pending writes: under the lock, applied to the file as it is now. Returns
// 0 or the error, with where the folder it happened in. The writes stay pending until they
// are saved. A failing profile is written even when its bytes are those of the file, for the
// file may not be on the disk.
int Save(const std::string& path, Profile& p, bool sync, std::string* where)
{
    *where = path;
    const bool retry = Failing().count(path) != 0;
    if (p.pending.empty() && !retry)
        return 0;
    p.loaded = false;  // whatever happens, the next call looks at the file again
    WriteLock lock(path);
    if (!lock.Held())
        return errno;
    // A profile that is a link to a file elsewhere stays a link: the file it names is replaced.
    char* target = realpath(path.c_str(), nullptr);
    if (target)
        *where = target;
    std::free(target);
    RemoveStaleTemporaries(*where);
    std::string bytes;
    Stamp stamp;
    long long at = NowNs();
    if (!ReadProfileFile(path, &bytes, &stamp))
        return errno ? errno : EIO;  // there but unreadable: never replace what we cannot keep
    if (HashOf(bytes) != p.baseHash || stamp.exists != p.stamp.exists) {
        p.lines = Parse(bytes);  // another writer came between: apply ours to theirs
        for (const Edit& e : p.pending)
            Apply(p.lines, e);
    }
    std::string text = Compose(p.lines);
    if (text == bytes && !retry) {
        p.pending.clear();
        p.loaded = true;
        p.stamp = stamp;
        p.readAt = at;
        p.baseHash = HashOf(bytes);
        return 0;
    }
    if (int error = WriteAtomically(*where, text, sync, path))
        return error;
    p.pending.clear();
    p.loaded = true;
    p.readable = true;
    p.readAt = NowNs();
    p.stamp = StampOfPath(path);
    p.baseHash = HashOf(text);
    return 0;
}

// The writes a profile has gathered, saved: they were answered, so a failure keeps them for
// the next save, and the profile fails until one succeeds. A failing profile saves at once.
int SaveGathered(const std::string& path, Profile& p, bool sync)
{
    std::string where;
    int error = Save(path, p, sync || Failing().count(path), &where);
    if (error) {
        p.owed = p.pending.size();
        Failed(path, where, error);
    } else {
        p.owed = 0;
        Failing().erase(path);
    }
    return error;
}

namespace {

// Every profile's gathered writes saved, at the end of a turn of the loop or at exit. Writes
// owed since a failure wait for the next write at the end of a turn, so that a full disk is
// not tried again at every turn; at exit they are tried a last time, and said lost.
void SaveAll(bool atExit)
{
    std::lock_guard lock(profilesMutex);
    for (auto& [path, p] : Profiles()) {
        if (p.pending.size() <= (atExit ? 0 : p.owed))
            continue;
        const bool owed = p.owed != 0;
        if (int error = SaveGathered(path, p, atExit); error && atExit && owed)
            std::fprintf(stderr, "%s: the last settings are lost, %s cannot be saved: %s.\n",
                         program_invocation_short_name, path.c_str(), std::strerror(error));
    }
}

}  // namespace

void SaveAtTurnEnd() { SaveAll(false); }

void SaveAtExit()
{
    SaveAll(true);
    SyncWaiting();
    std::lock_guard lock(profilesMutex);
    RemoveLockFiles();
}

}  // namespace vt::profile
