// The files saved at the ends of turns are saved without waiting for the disk, and synced
// with their folder by a thread of its own. The sync waits until the saves pause: ext4 holds
// a rename that replaces a file until the journal commit a sync has started is done, and a
// window dragged across the screen saves its place at every move. A drag that never pauses is
// synced all the same, a second after its first save that is not on the disk yet: a power cut
// loses at most that second. A sync that fails makes the profile fail as a save would.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/profileparts.h"

namespace vt::profile {

namespace {

constexpr std::chrono::milliseconds kQuietBeforeSync{100};
constexpr std::chrono::milliseconds kLongestUnsynced{1000};
std::atomic<int (*)(int)> syncData{fdatasync};
struct Syncer {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, std::string> files;  // file synced: the profile saved as it
    Clock::time_point firstAdd;                // of the files waiting
    unsigned adds = 0;
    bool running = false;
    std::atomic<unsigned> passes{0};

    // The error of the file's sync or its folder's, 0 when they are on the disk. A file gone
    // was replaced by a writer who syncs it.
    static int SyncOne(const std::string& path)
    {
        int error = 0;
        int fd = vt::OpenRegularFile(path.c_str(), O_RDONLY);
        if (fd >= 0) {
            if (syncData.load()(fd) != 0)
                error = errno;
            close(fd);
        }
        int dfd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            if (fsync(dfd) != 0 && !error)
                error = errno;
            close(dfd);
        }
        return error;
    }
    static void SyncAll(const std::map<std::string, std::string>& now)
    {
        std::vector<std::pair<const std::string*, int>> failed;
        for (const auto& entry : now)
            if (int error = SyncOne(entry.first))
                failed.emplace_back(&entry.first, error);
        if (failed.empty())
            return;
        std::lock_guard lock(profilesMutex);
        for (const auto& [file, error] : failed)
            Failed(now.at(*file), *file, error);
    }
    void Add(const std::string& file, const std::string& profile)
    {
        std::lock_guard lock(mutex);
        if (files.empty())
            firstAdd = Clock::now();
        files[file] = profile;
        adds++;
        if (!running) {
            running = true;
            std::thread([this] { Run(); }).detach();
        }
        wake.notify_one();
    }
    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !files.empty(); });
            const Clock::time_point due = firstAdd + kLongestUnsynced;
            unsigned seen;
            do {
                seen = adds;
                wake.wait_until(lock, std::min(Clock::now() + kQuietBeforeSync, due),
                                [&] { return adds != seen; });
            } while (adds != seen && Clock::now() < due);
            std::map<std::string, std::string> now;
            now.swap(files);
            lock.unlock();
            SyncAll(now);
            passes++;
            lock.lock();
        }
    }
    // At exit: whatever waits is synced before the process ends.
    void Drain()
    {
        std::map<std::string, std::string> now;
        {
            std::lock_guard lock(mutex);
            now.swap(files);
        }
        SyncAll(now);
    }
};
// Never destroyed: its thread runs to the end of the process.
Syncer& TheSyncer()
{
    static auto& syncer = *new Syncer;
    return syncer;
}

}  // namespace

void SyncLater(const std::string& file, const std::string& profile)
{
    TheSyncer().Add(file, profile);
}

void SyncWaiting() { TheSyncer().Drain(); }

unsigned BackgroundSyncs() { return TheSyncer().passes.load(); }

void SetDataSyncForTests(int (*sync)(int fd)) { syncData = sync ? sync : fdatasync; }

}  // namespace vt::profile
