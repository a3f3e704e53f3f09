// The profiles as this process knows them: each kept as its lines, by path, and read again
// only when the file is another one (identity, size or time changed). The pending writes are
// applied to what is read, so a call always sees its own writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>

#include "platform/host.h"
#include "platform/kernel/profileparts.h"

namespace vt::profile {

namespace {

Stamp StampOf(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino, st.st_size,
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

// File times move in steps of a few milliseconds: a file changed in place within the step
// of its last change keeps its time. Its stamp is trusted only once it was read well after
// that time; until then the file is read again at each call (and parsed again only when its
// bytes changed).
constexpr long long SETTLED_NS = 50 * 1000000LL;

uint64_t useClock = 0;

// Loads the file's lines again when the file on disk is another than the one they came from.
void Refresh(const std::string& path, Profile& p)
{
    if (p.loaded && StampOfPath(path) == p.stamp && p.stamp.mtime + SETTLED_NS < p.readAt)
        return;
    std::string bytes;
    Stamp stamp;
    long long at = NowNs();
    bool readable = ReadProfileFile(path, &bytes, &stamp);
    uint64_t hash = HashOf(bytes);
    bool same = p.loaded && readable && p.readable && hash == p.baseHash &&
                stamp.exists == p.stamp.exists;
    p.stamp = stamp;
    p.readAt = at;
    if (same)
        return;
    p.loaded = true;
    p.readable = readable;
    p.baseHash = hash;
    p.lines = readable ? Parse(bytes) : Lines{};
    if (!readable) {
        p.pending.clear();
        p.owed = 0;
    }
    for (const Edit& e : p.pending)
        Apply(p.lines, e);
}

}  // namespace

std::mutex profilesMutex;

std::unordered_map<std::string, Profile>& Profiles()
{
    static auto& profiles = *new std::unordered_map<std::string, Profile>;
    return profiles;
}

Stamp StampOfPath(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? StampOf(st) : Stamp{};
}

bool ReadProfileFile(const std::string& path, std::string* out, Stamp* stamp)
{
    out->clear();
    *stamp = Stamp{};
    int fd = vt::OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        *stamp = StampOfPath(path);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok) {
        *stamp = StampOf(st);
        out->reserve(static_cast<size_t>(st.st_size));
    }
    char buf[65536];
    ssize_t n = 0;
    while (ok && (n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

uint64_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

long long NowNs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// A few profiles are kept; the least used without pending writes is dropped when there are
// more.
Profile& Use(const std::string& path)
{
    auto& profiles = Profiles();
    Profile& p = profiles[path];
    p.used = ++useClock;
    if (profiles.size() > 8) {
        auto victim = profiles.end();
        for (auto it = profiles.begin(); it != profiles.end(); ++it)
            if (it->second.pending.empty() && &it->second != &p &&
                (victim == profiles.end() || it->second.used < victim->second.used))
                victim = it;
        if (victim != profiles.end())
            profiles.erase(victim);
    }
    Refresh(path, p);
    return p;
}

}  // namespace vt::profile
