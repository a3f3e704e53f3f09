// Private profiles: INI files in the data folder.
//
// Sections and keys compare without regard to ASCII case, and every line the call does not
// change is kept byte for byte (line ends, comments, garbage, binary bytes).
//
// A profile is kept in memory as its lines, by path, and read again only when the file is
// another one (identity, size or time changed). A write changes the lines in memory and is
// saved by replacing the file atomically: the new text in a temporary file in the same
// folder, renamed over the file. Writers of one file take an flock on "<file>.lock", read the
// file again under it and apply their writes to what they find there, so two writers never
// lose each other's keys; readers need no lock, since the rename is atomic.
//
// While the message loop ends the turns (platform/turn.h), the writes of a turn are saved
// together when it ends, and a thread of their own syncs the file and its folder once the
// saves pause, or a second after the first save not synced, so that a window dragged across
// the screen, which writes its place at every move, is not held up by the disk. A kill leaves
// the old or the new file; a power cut can lose only the writes of that second (replacing a
// file by rename orders its data before the rename on ext4 and btrfs). Without a loop every
// write is saved, and synced, before the call returns.
//
// A write of a turn has answered before its save. When that save or its sync fails (a full
// disk), the failure is said once on stderr, and the profile saves every later write at once,
// as without a loop, so that the program hears of each failure, until a save succeeds: that
// save takes along the writes the failure held back.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/host.h"
#include "platform/kernel/datadir.h"
#include "platform/kernel/profile.h"
#include "platform/turn.h"
#include "platform/winapi.h"

namespace {

// ASCII case-insensitive comparison that steps over Shift-JIS pairs whole.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = a[i], y = b[i];
        if (vt::IsCp932Lead(x)) {
            if (x != y)
                return false;
            if (i + 1 < a.size()) {
                if (a[i + 1] != b[i + 1])
                    return false;
                i++;
            }
            continue;
        }
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A bare name lies in the data folder; a name with a folder is used as it stands.
std::string ProfilePath(LPCSTR file)
{
    std::string name = file ? file : "";
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos)
        return VtDataDir() + "/" + name;
    return vt::HostPath(name);
}

// A section header's name, if the line is one.
bool SectionName(std::string_view line, std::string_view* name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    size_t close = line.find(']');
    *name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// A key line's key and value, if the line is one.
bool KeyValue(std::string_view line, std::string_view* key, std::string_view* value)
{
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

// One line of a profile: its bytes with its own line end ("\r\n", "\n", or at the end of the
// file "\r" or nothing), and what it is, found once when the line is made.
struct Line {
    enum class Kind : unsigned char { Other, Blank, Section, Key };
    std::string bytes;
    size_t length = 0;  // without the line end
    Kind kind = Kind::Other;
    size_t nameAt = 0, nameLength = 0;    // the section's name or the key
    size_t valueAt = 0, valueLength = 0;  // a key's value

    explicit Line(std::string whole) : bytes(std::move(whole))
    {
        std::string_view all(bytes);
        length = all.size();
        if (length && all[length - 1] == '\n')
            length--;
        if (length && all[length - 1] == '\r')
            length--;
        std::string_view text = all.substr(0, length), name, key, value;
        if (Trim(text).empty()) {
            kind = Kind::Blank;
        } else if (SectionName(text, &name)) {
            kind = Kind::Section;
            Mark(name, &nameAt, &nameLength);
        } else if (KeyValue(text, &key, &value)) {
            kind = Kind::Key;
            Mark(key, &nameAt, &nameLength);
            Mark(value, &valueAt, &valueLength);
        }
    }
    std::string_view Name() const { return std::string_view(bytes).substr(nameAt, nameLength); }
    std::string_view Value() const { return std::string_view(bytes).substr(valueAt, valueLength); }
    bool EndsLine() const { return !bytes.empty() && bytes.back() == '\n'; }

private:
    void Mark(std::string_view part, size_t* at, size_t* n) const
    {
        *at = part.empty() ? 0 : static_cast<size_t>(part.data() - bytes.data());
        *n = part.size();
    }
};

using Lines = std::vector<Line>;

Lines Parse(std::string_view text)
{
    Lines lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.emplace_back(std::string(text.substr(pos, next - pos)));
        pos = next;
    }
    return lines;
}

std::string Compose(const Lines& lines)
{
    size_t n = 0;
    for (const Line& l : lines)
        n += l.bytes.size();
    std::string text;
    text.reserve(n);
    for (const Line& l : lines)
        text += l.bytes;
    return text;
}

// Where a section and one of its keys lie, as line numbers. Only the first section of a name
// counts, and within it the first line of the key.
struct Found {
    bool section = false;
    size_t sectionBegin = 0;  // the header line
    size_t sectionEnd = 0;    // after the last line that is not blank
    size_t sectionNext = 0;   // the next section's header, or the end
    bool key = false;
    size_t keyLine = 0;
};

Found Locate(const Lines& lines, std::string_view section, const char* key)
{
    Found f;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const Line& l = lines[i];
        if (l.kind == Line::Kind::Section) {
            if (inside) {
                f.sectionNext = i;
                return f;
            }
            if (SameName(l.Name(), section)) {
                inside = true;
                f.section = true;
                f.sectionBegin = i;
                f.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        if (l.kind != Line::Kind::Blank)
            f.sectionEnd = i + 1;
        if (key && !f.key && l.kind == Line::Kind::Key && SameName(l.Name(), key)) {
            f.key = true;
            f.keyLine = i;
        }
    }
    f.sectionNext = lines.size();
    return f;
}

// The value as the program sees it: a matching pair of quotes around it is dropped.
std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Copies a text into out of size bytes, cut to fit; returns the bytes copied.
DWORD CopyOut(std::string_view s, LPSTR out, DWORD size)
{
    size_t nul = s.find('\0');
    if (nul != std::string_view::npos)
        s = s.substr(0, nul);
    DWORD n = static_cast<DWORD>(std::min<size_t>(s.size(), size - 1));
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return n;
}

// Names separated by zero bytes, with one more at the end; cut to fit as the platform does.
DWORD CopyList(const std::string& list, LPSTR out, DWORD size)
{
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        if (list.empty())
            out[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::memcpy(out, list.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

// The line end a new line gets: the file's own (that of its first line), or CRLF in a file
// that has none yet.
std::string_view LineEnd(const Lines& lines)
{
    for (const Line& l : lines)
        if (l.EndsLine())
            return l.bytes.size() - l.length == 2 ? "\r\n" : "\n";
    return "\r\n";
}

bool HasBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// One write of the program: a null key removes the section, a null text the key.
struct Edit {
    std::string section;
    bool hasKey = false, hasText = false;
    std::string key, text;
};

// What a write did to the lines: changed them, wrote a key with the text it had, or found
// nothing to do (a missing section or key removed).
enum class Applied { Changed, Same, Nothing };

// Applies a write to the lines.
Applied Apply(Lines& lines, const Edit& e)
{
    const char* key = e.hasKey ? e.key.c_str() : nullptr;
    Found f = Locate(lines, e.section, key);
    const std::string eol(LineEnd(lines));
    const std::string entry = e.hasKey && e.hasText ? e.key + "=" + e.text : std::string();
    // A line without its end (the last of the file) gets one before a line follows it.
    auto endLine = [&](size_t i) {
        if (!lines[i].EndsLine())
            lines[i] = Line(lines[i].bytes + eol);
    };
    if (!e.hasKey) {
        if (!f.section)
            return Applied::Nothing;
        lines.erase(lines.begin() + static_cast<long>(f.sectionBegin),
                    lines.begin() + static_cast<long>(f.sectionNext));
        return Applied::Changed;
    }
    if (f.key) {
        Line& l = lines[f.keyLine];
        if (!e.hasText) {
            lines.erase(lines.begin() + static_cast<long>(f.keyLine));
            return Applied::Changed;
        }
        std::string bytes = entry + l.bytes.substr(l.length);  // the line's own end
        if (bytes == l.bytes)
            return Applied::Same;
        l = Line(std::move(bytes));
        return Applied::Changed;
    }
    if (!e.hasText)
        return Applied::Nothing;
    if (f.section) {
        endLine(f.sectionEnd - 1);
        lines.insert(lines.begin() + static_cast<long>(f.sectionEnd), Line(entry + eol));
        return Applied::Changed;
    }
    if (!lines.empty()) {
        endLine(lines.size() - 1);
        lines.emplace_back(eol);
    }
    lines.emplace_back("[" + e.section + "]" + eol);
    lines.emplace_back(entry + eol);
    return Applied::Changed;
}

// Which version of a file a text was read from or written as.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime = 0, ctime = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino, st.st_size,
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

Stamp StampOfPath(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? StampOf(st) : Stamp{};
}

// Reads a profile. Only a regular file is read, and opening never waits (a FIFO, a device,
// a folder or a socket in its place is a file that cannot be read). A missing file reads as
// empty. False when the file is there but cannot be read.
bool ReadFile(const std::string& path, std::string* out, Stamp* stamp)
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

// A profile as this process knows it.
struct Profile {
    bool loaded = false;
    bool readable = true;     // false: there, but not a file we can read (and keep)
    Stamp stamp;              // the file the lines come from
    long long readAt = 0;     // when it was read
    uint64_t baseHash = 0;    // of that file's bytes
    Lines lines;              // that file with the pending writes applied
    std::vector<Edit> pending;  // in the order made; the first owed have failed a save
    size_t owed = 0;
    uint64_t used = 0;
};

long long NowNs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// File times move in steps of a few milliseconds: a file changed in place within the step
// of its last change keeps its time. Its stamp is trusted only once it was read well after
// that time; until then the file is read again at each call (and parsed again only when its
// bytes changed).
constexpr long long SETTLED_NS = 50 * 1000000LL;

std::mutex profilesMutex;
// Never destroyed: the writes still pending are saved at exit, after static destructors may
// have run.
auto& profiles = *new std::unordered_map<std::string, Profile>;
uint64_t useClock = 0;

// Loads the file's lines again when the file on disk is another than the one they came from.
void Refresh(const std::string& path, Profile& p)
{
    if (p.loaded && StampOfPath(path) == p.stamp && p.stamp.mtime + SETTLED_NS < p.readAt)
        return;
    std::string bytes;
    Stamp stamp;
    long long at = NowNs();
    bool readable = ReadFile(path, &bytes, &stamp);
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

// The profile of a path, up to date. A few profiles are kept; the least used without
// pending writes is dropped when there are more.
Profile& Use(const std::string& path)
{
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

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
}

// Profiles a save of writes already answered has failed for: until a save succeeds, each
// write is saved at once and answers for itself. Guarded by profilesMutex.
auto& failing = *new std::set<std::string>;

// A save that held answered writes has failed: said when the profile starts failing, once.
void Failed(const std::string& path, const std::string& where, int error)
{
    if (!failing.insert(path).second)
        return;
    size_t slash = path.rfind('/');
    std::fprintf(stderr,
                 "%s: cannot save %s in %s: %s; the settings will be saved with the next "
                 "change.\n",
                 program_invocation_short_name, path.c_str() + (slash + 1),
                 FolderOf(where).c_str(), std::strerror(error ? error : EIO));
}

// Files saved without waiting for the disk, synced with their folder by a thread of its own.
// The sync waits until the saves pause: ext4 holds a rename that replaces a file until the
// journal commit a sync has started is done, and a window dragged across the screen saves
// its place at every move. A drag that never pauses is synced all the same, a second after
// its first save that is not on the disk yet: a power cut loses at most that second. A sync
// that fails makes the profile fail as a save would.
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
Syncer& syncer = *new Syncer;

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
        syncer.Add(path, profile);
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

// A lock file that is there but is no regular file (a link too): the profile cannot be saved.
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
    const bool retry = failing.count(path) != 0;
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
    if (!ReadFile(path, &bytes, &stamp))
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
    int error = Save(path, p, sync || failing.count(path), &where);
    if (error) {
        p.owed = p.pending.size();
        Failed(path, where, error);
    } else {
        p.owed = 0;
        failing.erase(path);
    }
    return error;
}

// Every profile's gathered writes saved, at the end of a turn of the loop or at exit. Writes
// owed since a failure wait for the next write at the end of a turn, so that a full disk is
// not tried again at every turn; at exit they are tried a last time, and said lost.
void SaveAll(bool atExit)
{
    std::lock_guard lock(profilesMutex);
    for (auto& [path, p] : profiles) {
        if (p.pending.size() <= (atExit ? 0 : p.owed))
            continue;
        const bool owed = p.owed != 0;
        if (int error = SaveGathered(path, p, atExit); error && atExit && owed)
            std::fprintf(stderr, "%s: the last settings are lost, %s cannot be saved: %s.\n",
                         program_invocation_short_name, path.c_str(), std::strerror(error));
    }
}

void SaveAtTurnEnd() { SaveAll(false); }

void SaveAtExit()
{
    SaveAll(true);
    syncer.Drain();
    std::lock_guard lock(profilesMutex);
    RemoveLockFiles();
}

// What GetPrivateProfileStringA answers from a profile's lines.
DWORD ReadLines(const Lines& lines, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size)
{
    if (!section) {
        std::string list;
        for (const Line& l : lines)
            if (l.kind == Line::Kind::Section) {
                list.append(l.Name());
                list += '\0';
            }
        return CopyList(list, out, size);
    }
    Found f = Locate(lines, section, key);
    if (!key) {
        std::string list;
        if (f.section)
            for (size_t i = f.sectionBegin + 1; i < f.sectionNext; i++)
                if (lines[i].kind == Line::Kind::Key) {
                    list.append(lines[i].Name());
                    list += '\0';
                }
        return CopyList(list, out, size);
    }
    if (f.key)
        return CopyOut(Unquote(lines[f.keyLine].Value()), out, size);
    return CopyOut(def ? def : "", out, size);
}

// A name as a line holds it: blanks at its ends are not part of it.
bool Blanked(const char* name)
{
    const size_t n = std::strlen(name);
    return n && (std::strchr(" \t", name[0]) || std::strchr(" \t", name[n - 1]));
}

// A text, key or section with a line break in it would forge lines of its own, and a section
// with "]" or a key with "=" would not be read back as written: such a write is refused. So is
// a key written whose line would be another kind of line (a section header, "[", or a comment,
// ";") or that the reader would not find again (a name with blanks at its ends).
bool WriteAllowed(LPCSTR section, LPCSTR key, LPCSTR text)
{
    if (HasBreak(section) || HasBreak(key) || HasBreak(text) || std::strchr(section, ']') ||
        (key && std::strchr(key, '=')))
        return false;
    return !key || !text || (*key != '[' && *key != ';' && !Blanked(key) && !Blanked(section));
}

}  // namespace

unsigned vt::profile::BackgroundSyncs() { return syncer.passes.load(); }

void vt::profile::SetDataSyncForTests(int (*sync)(int fd)) { syncData = sync ? sync : fdatasync; }

DWORD vt::profile::ReadText(std::string_view text, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out,
                            DWORD size)
{
    if (!out || size == 0)
        return 0;
    return ReadLines(Parse(text), section, key, def, out, size);
}

bool vt::profile::WriteText(std::string& text, LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!section || !WriteAllowed(section, key, value))
        return false;
    Lines lines = Parse(text);
    if (Apply(lines, {section, key != nullptr, value != nullptr, key ? key : "", value ? value : ""}) ==
        Applied::Changed)
        text = Compose(lines);
    return true;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size,
                               LPCSTR file)
{
    if (!out || size == 0)
        return 0;
    std::lock_guard lock(profilesMutex);
    return ReadLines(Use(ProfilePath(file)).lines, section, key, def, out, size);
}

// Decimal digits after optional spaces, up to the first other character, as an unsigned
// 16-bit number: a larger number keeps its low 16 bits, a text without digits gives 0.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int def, LPCSTR file)
{
    if (!section || !key)
        return static_cast<UINT>(def);
    std::lock_guard lock(profilesMutex);
    const Lines& lines = Use(ProfilePath(file)).lines;
    Found f = Locate(lines, section, key);
    if (!f.key)
        return static_cast<UINT>(def);
    std::string_view v = Unquote(lines[f.keyLine].Value());
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        i++;
    uint32_t value = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; i++)
        value = (value * 10 + static_cast<uint32_t>(v[i] - '0')) & 0xFFFF;
    return value;
}

// A write that could not be read back as written is refused (WriteAllowed). A null key
// removes the section, a null text the key; a null section saves what the file's writes of
// this turn gathered.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file)
{
    if (!section) {
        if (file && *file) {
            std::lock_guard lock(profilesMutex);
            std::string path = ProfilePath(file);
            auto it = profiles.find(path);
            if (it != profiles.end() && SaveGathered(path, it->second, !vt::WritesGathered()))
                return FALSE;
        }
        return TRUE;
    }
    if (!file || !*file || !WriteAllowed(section, key, text))
        return FALSE;
    std::lock_guard lock(profilesMutex);
    const std::string path = ProfilePath(file);
    Profile& p = Use(path);
    if (!p.readable || LockUnusable(path))
        return FALSE;  // there but unreadable: never replace what we cannot keep
    Edit e{section, key != nullptr, text != nullptr, key ? key : "", text ? text : ""};
    Applied applied = Apply(p.lines, e);
    // A failing profile gathers nothing: the write is saved at once and answers for itself.
    const bool gathered = vt::WritesGathered() && !failing.count(path);
    // Saving a key with the text it has changes no byte; outside a turn it is saved all the
    // same, and clears what writers killed before their rename left behind.
    if (applied == Applied::Nothing || (applied == Applied::Same && gathered))
        return TRUE;
    p.pending.push_back(std::move(e));
    static bool atExit = (std::atexit(SaveAtExit), true);
    (void)atExit;
    if (gathered) {
        vt::AtTurnEnd(SaveAtTurnEnd);
        return TRUE;
    }
    std::string where;
    if (Save(path, p, true, &where) != 0) {
        p.pending.pop_back();  // the writes owed since a failure wait for the next
        return FALSE;
    }
    p.owed = 0;
    failing.erase(path);
    return TRUE;
}
