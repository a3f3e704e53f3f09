// HKEY_CURRENT_USER on SQLite: the hive registry.db in the data folder.
//
// Every call reads or writes the file at once (no value is cached), each write in an
// IMMEDIATE transaction (its own, or that of the running turn of the message loop), and the
// hive runs in WAL mode with a busy timeout, so two running copies never lose each other's
// writes. A turn whose commit fails keeps its writes: from then on every write has its own
// transaction and returns its error, and the kept ones are tried again once a commit works.
// A file that is not our hive is never written: the program moves it aside and starts a
// fresh one. The hive and the files beside it are never opened through a link.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/hive.h"
#include "platform/host.h"
#include "platform/turn.h"
#include "platform/winapi.h"

// An open key: its id in the hive, and its path from HKEY_CURRENT_USER, by which it is found
// again when the transaction that made it was undone (its id may then name another key).
struct VtKey {
    sqlite3_int64 id;
    std::string path;
};

namespace {

constexpr sqlite3_int64 ROOT_ID = 0;      // HKEY_CURRENT_USER itself
constexpr sqlite3_int64 UNRESOLVED = -1;  // made by a transaction that was undone
int busyTimeoutMs = 10000;  // how long a call waits for another copy's write
bool moveAside = true;      // the program's way with a damaged hive

std::recursive_mutex hiveMutex;
sqlite3* hive = nullptr;
std::string hiveFolder;  // the folder of the open hive, as named, for messages
LONG Trouble(LONG error, const std::string& file, const std::string& what = "");
// Open keys live as long as the program holds them, often to its end: the set is never
// destroyed, so that they stay reachable.
std::unordered_set<VtKey*>& liveKeys = *new std::unordered_set<VtKey*>;
VtHiveTrouble& lastTrouble = *new VtHiveTrouble;

// Names compare without regard to ASCII case. Trail bytes of Shift-JIS pairs are left
// alone: 0x41..0x5A there is half of a Japanese character, not a letter.
std::string Fold(const char* name)
{
    std::string out;
    if (!name)
        return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
        unsigned char c = *p;
        if (vt::IsCp932Lead(c)) {
            out += static_cast<char>(c);
            if (p[1]) {
                p++;
                out += static_cast<char>(*p);
            }
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        out += static_cast<char>(c);
    }
    return out;
}

std::vector<std::string> SplitPath(const char* path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path ? path : ""; *p; p++) {
        if (*p == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// A key's path below another's, its parts joined by single backslashes.
std::string JoinPath(const std::string& parent, const char* sub)
{
    std::string path = parent;
    bool partBegins = true;
    for (const char* p = sub ? sub : ""; *p; p++) {
        if (*p == '\\') {
            partBegins = true;
            continue;
        }
        if (partBegins && !path.empty())
            path += '\\';
        partBegins = false;
        path += *p;
    }
    return path;
}

// The statements run on the open hive, by their text: each is prepared once and kept until
// the hive closes, since preparing one costs more than running it.
std::unordered_map<std::string_view, sqlite3_stmt*> kept;

void FinalizeKept()
{
    for (auto& [sql, stmt] : kept)
        sqlite3_finalize(stmt);
    kept.clear();
}

// A prepared statement: on the hive a kept one, reset and unbound when done with; on any
// other database one of its own, finalized.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    bool own = true;
    Stmt(sqlite3* db, const char* sql)
    {
        if (db != hive) {
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
            return;
        }
        own = false;
        sqlite3_stmt*& k = kept[sql];
        if (!k)
            sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &k, nullptr);
        s = k;
    }
    ~Stmt()
    {
        if (own) {
            sqlite3_finalize(s);
        } else if (s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return s != nullptr; }
    void Bind(int i, sqlite3_int64 v) { sqlite3_bind_int64(s, i, v); }
    void Bind(int i, const std::string& v)
    {
        sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(s); }
    std::string Blob(int col)
    {
        const void* p = sqlite3_column_blob(s, col);
        int n = sqlite3_column_bytes(s, col);
        return p ? std::string(static_cast<const char*>(p), n) : std::string();
    }
};

// One statement on the hive, or any SQL on another database.
bool Exec(sqlite3* db, const char* sql)
{
    if (db == hive) {
        Stmt q(db, sql);
        return q && q.Step() == SQLITE_DONE;
    }
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The platform's error for a failure of SQLite, by its cause.
LONG ErrorOf(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_LOCK_VIOLATION;  // another copy holds the hive
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // our tables are not as we made them
    case SQLITE_SCHEMA:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
        return ERROR_BADDB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
        return ERROR_PATH_NOT_FOUND;
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// The platform's error for a failed system call on the hive's path.
LONG ErrorOfErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// The cause of an error, as a user reads it.
const char* CauseOf(LONG error)
{
    switch (error) {
    case ERROR_DISK_FULL: return "disk full";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_LOCK_VIOLATION: return "locked by another program";
    case ERROR_BADDB: return "the hive is damaged";
    case ERROR_PATH_NOT_FOUND: return "the folder is missing";
    case ERROR_OUTOFMEMORY: return "out of memory";
    default: return "input/output error";
    }
}

// Remembers what an error says about the hive, for VtRegLastTrouble.
LONG Trouble(LONG error, const std::string& file, const std::string& what)
{
    VtHiveFault fault;
    switch (error) {
    case ERROR_SUCCESS: return error;
    case ERROR_PATH_NOT_FOUND: fault = VtHiveFault::FolderUnusable; break;
    case ERROR_BADDB: fault = VtHiveFault::Damaged; break;
    case ERROR_LOCK_VIOLATION: fault = VtHiveFault::Locked; break;
    case ERROR_ACCESS_DENIED: fault = VtHiveFault::AccessDenied; break;
    case ERROR_DISK_FULL: fault = VtHiveFault::DiskFull; break;
    default: fault = VtHiveFault::Failed; break;
    }
    lastTrouble = {fault, file, what.empty() ? CauseOf(error) : what};
    return error;
}

// The error of the last failed call on db; a file that could not be opened by its system
// error (a folder we may not write in is no missing path).
LONG LastError(sqlite3* db)
{
    int rc = sqlite3_errcode(db);
    LONG error = (rc & 0xFF) == SQLITE_CANTOPEN && sqlite3_system_errno(db)
                     ? ErrorOfErrno(sqlite3_system_errno(db))
                     : ErrorOf(rc);
    const char* file = sqlite3_db_filename(db, "main");
    return Trouble(error, db == hive ? hiveFolder + "/registry.db" : file ? file : "");
}

// --- Where the hive is, and what lies there ------------------------------------------------

// The files SQLite keeps beside a database.
constexpr const char* BESIDE[] = {"-wal", "-shm", "-journal"};

struct Place {
    std::string folder;  // the settings folder as named, absolute: for messages
    std::string file;    // folder/registry.db, for messages
    std::string open;    // the same file by the folder's real path: what is opened
};

// The folder may be reached through links (a linked ~/.config is common); the hive itself
// may not. SQLite's own check refuses a link anywhere in the path, so it is given the
// folder's real path; absolute, so that SQLite never takes it for a URI.
Place HivePlace()
{
    Place p;
    p.folder = vt::DataDir();
    if (p.folder[0] != '/') {
        if (char* cwd = getcwd(nullptr, 0)) {
            p.folder = std::string(cwd) + "/" + p.folder;
            std::free(cwd);
        }
    }
    p.file = p.folder + "/registry.db";
    std::string real = p.folder;
    if (char* r = realpath(p.folder.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    while (real.size() > 1 && real.back() == '/')
        real.pop_back();
    p.open = (real == "/" ? "" : real) + "/registry.db";
    return p;
}

// A file: URI naming an absolute path: every byte but letters, digits, "-._~" and "/" is
// written as %XX, so that "?", "#", "%", a leading "//" or any other byte names itself.
std::string FileUri(const std::string& path)
{
    std::string uri = "file://";
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x80 && std::isalnum(c)) || (c && std::strchr("-._~/", c))) {
            uri += ch;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

// The tables of a database: ours (or none yet), another program's, or unreadable.
enum class Schema { Ours, Empty, Foreign, Unreadable };

Schema SchemaOf(sqlite3* db)
{
    Stmt q(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!q)
        return Schema::Unreadable;
    bool any = false, keys = false, values = false;
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) {
        any = true;
        std::string name = q.Blob(0);
        keys |= name == "vt_keys";
        values |= name == "vt_values";
    }
    if (rc != SQLITE_DONE)
        return Schema::Unreadable;  // damaged
    return !any ? Schema::Empty : keys && values ? Schema::Ours : Schema::Foreign;
}

// Whole: every page readable and in order. Unknown when the check itself could not run for
// another reason (a lock, a file that cannot be opened).
enum class Check { Sound, Foreign, Damaged, Unknown };

// *rc: SQLite's result where the check could not run.
Check QuickCheck(sqlite3* db, int* rc)
{
    Schema schema = SchemaOf(db);
    if (schema == Schema::Foreign)
        return Check::Foreign;
    if (schema != Schema::Unreadable) {
        Stmt q(db, "PRAGMA quick_check");
        if (q && q.Step() == SQLITE_ROW)  // "ok", or the faults it found
            return q.Blob(0) == "ok" && q.Step() == SQLITE_DONE ? Check::Sound : Check::Damaged;
    }
    *rc = sqlite3_errcode(db);
    return (*rc & 0xFF) == SQLITE_CORRUPT || (*rc & 0xFF) == SQLITE_NOTADB ? Check::Damaged
                                                                           : Check::Unknown;
}

// Looks at the database file alone without any chance of writing to it (no journal, no
// recovery, no checkpoint).
Check CheckFileAlone(const std::string& path, int* rc)
{
    std::string uri = FileUri(path) + "?immutable=1";
    sqlite3* db = nullptr;
    *rc = sqlite3_open_v2(uri.c_str(), &db,
                          SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    Check c = *rc == SQLITE_OK ? QuickCheck(db, rc) : Check::Unknown;
    sqlite3_close_v2(db);
    return c;
}

// The database with its log, as another copy that has it open sees it.
Check CheckWithLog(const std::string& path, int* rc)
{
    sqlite3* db = nullptr;
    *rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                          nullptr);
    Check c = Check::Unknown;
    if (*rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        c = QuickCheck(db, rc);
    }
    sqlite3_close_v2(db);
    return c;
}

off_t SizeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// What lies in the hive's place: nothing, an empty file, a sound hive of ours (or a database
// without tables yet), or something it cannot be opened as.
enum class Found { Missing, Empty, Hive, Fault };

struct Verdict {
    Found found = Found::Missing;
    LONG error = ERROR_SUCCESS;
    VtHiveFault fault = VtHiveFault::None;
    std::string suffix;  // the file at fault: the hive, or one beside it ("-wal" ...)
    std::string what;    // what is wrong with it
    bool movable = false;  // damaged or not ours: the program moves it aside
    bool quiet = false;    // the folder is at fault, and the data folder has said so
    dev_t dev = 0;         // the file judged, so that only that one is moved
    ino_t ino = 0;
};

Verdict Refused(VtHiveFault fault, LONG error, const std::string& suffix, const char* what,
                bool movable = false, const struct stat* st = nullptr)
{
    Verdict v;
    v.found = Found::Fault;
    v.error = error;
    v.fault = fault;
    v.suffix = suffix;
    v.what = what;
    v.movable = movable;
    if (st) {
        v.dev = st->st_dev;
        v.ino = st->st_ino;
    }
    return v;
}

VtHiveFault FaultOfErrno(int err)
{
    switch (ErrorOfErrno(err)) {
    case ERROR_PATH_NOT_FOUND: return VtHiveFault::FolderUnusable;
    case ERROR_ACCESS_DENIED: return VtHiveFault::AccessDenied;
    case ERROR_DISK_FULL: return VtHiveFault::DiskFull;
    default: return VtHiveFault::Failed;
    }
}

// A link in the place of a file is never followed: its target could be anywhere.
constexpr const char* LINK = "a symbolic link, which is not followed";

Verdict Inspect(const Place& p)
{
    Verdict v;
    struct stat st;
    if (lstat(p.open.c_str(), &st) != 0) {
        int err = errno;
        if (err != ENOENT) {
            v = Refused(FaultOfErrno(err), ErrorOfErrno(err), "", std::strerror(err));
            v.quiet = true;
            return v;
        }
        v.found = Found::Missing;
    } else if (S_ISLNK(st.st_mode)) {
        return Refused(VtHiveFault::NotAHive, ERROR_BADDB, "", LINK);
    } else if (!S_ISREG(st.st_mode)) {
        return Refused(VtHiveFault::NotAHive, ERROR_BADDB, "",
                       S_ISDIR(st.st_mode) ? "a folder" : "not a file");
    } else {
        int fd = vt::OpenRegularFile(p.open.c_str(), O_RDONLY | O_NOFOLLOW);
        if (fd < 0) {
            int err = errno;
            if (err == ELOOP)
                return Refused(VtHiveFault::NotAHive, ERROR_BADDB, "", LINK);
            if (err == EISDIR || err == ENXIO)
                return Refused(VtHiveFault::NotAHive, ERROR_BADDB, "", "not a file");
            return Refused(FaultOfErrno(err), ErrorOfErrno(err), "", std::strerror(err));
        }
        char header[16];
        ssize_t n = read(fd, header, sizeof header);
        close(fd);
        if (n == 0)
            v.found = Found::Empty;
        else if (n != static_cast<ssize_t>(sizeof header) ||
                 std::memcmp(header, "SQLite format 3", sizeof header) != 0)
            return Refused(VtHiveFault::NotAHive, ERROR_BADDB, "", "not a database", true, &st);
        else
            v.found = Found::Hive;
    }
    // Only SQLite makes the files beside the hive. Anything else in their place stops every
    // open of the hive; a link may point anywhere.
    for (const char* suffix : BESIDE) {
        struct stat side;
        if (lstat((p.open + suffix).c_str(), &side) != 0)
            continue;
        if (S_ISLNK(side.st_mode))
            return Refused(VtHiveFault::NotAHive, ERROR_BADDB, suffix, LINK);
        if (!S_ISREG(side.st_mode))
            return Refused(VtHiveFault::Damaged, ERROR_BADDB, suffix,
                           S_ISDIR(side.st_mode) ? "a folder" : "not a file", true, &side);
    }
    if (v.found != Found::Hive)
        return v;
    // A copy folding its log into the file leaves it out of order by itself until it is
    // done: one whose log holds something is looked at with the log, as that copy sees it;
    // without one, the file is looked at again, as a copy that has just finished and gone
    // leaves it.
    int rc = SQLITE_OK;
    Check c = CheckFileAlone(p.open, &rc);
    if (c == Check::Damaged)
        c = SizeOf(p.open + "-wal") > 0 ? CheckWithLog(p.open, &rc) : CheckFileAlone(p.open, &rc);
    switch (c) {
    case Check::Sound:
        return v;
    case Check::Foreign:
        return Refused(VtHiveFault::NotAHive, ERROR_BADDB, "", "another program's database",
                       true, &st);
    case Check::Damaged:
        return Refused(VtHiveFault::Damaged, ERROR_BADDB, "", "damaged", true, &st);
    default: {
        LONG error = ErrorOf(rc);
        if (error == ERROR_LOCK_VIOLATION)
            return Refused(VtHiveFault::Locked, error, "", "in use by another program");
        return Refused(VtHiveFault::Failed, error, "", sqlite3_errstr(rc));
    }
    }
}

// --- Moving aside ---------------------------------------------------------------------------

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: looked at first.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// Renames path to path.TAG-YYYYMMDD-HHMMSS beside it, with the files SQLite keeps beside it
// when it is the hive (first, so that a fresh hive never finds an old log). False with errno.
bool RenameAside(const std::string& path, const char* tag, bool withBeside, std::string* aside)
{
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    for (int n = 1; n < 100; n++) {
        std::string to = path + "." + tag + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        bool free = !Exists(to);
        for (const char* suffix : BESIDE)
            free = free && (!withBeside || !Exists(to + suffix));
        if (!free)
            continue;
        bool taken = false;
        for (const char* suffix : BESIDE) {
            if (!withBeside || !Exists(path + suffix))
                continue;
            if (!RenameNoReplace(path + suffix, to + suffix)) {
                if (errno != EEXIST)
                    return false;
                taken = true;
                break;
            }
        }
        if (taken)
            continue;
        if (RenameNoReplace(path, to)) {
            *aside = to;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Moves the file the verdict judged aside. Two copies may start at once on the same damaged
// hive: each holds the file while it looks again and moves it, and one that finds another
// file in its place leaves that alone (*gone). False with errno when it cannot be moved.
bool MoveAside(const Place& p, const Verdict& v, std::string* aside, bool* gone)
{
    *gone = false;
    const std::string path = p.open + v.suffix;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *gone = errno == ENOENT;
        return *gone;
    }
    flock(fd, LOCK_EX);
    struct stat held {}, now {};
    bool ok = true;
    if (fstat(fd, &held) != 0 || lstat(path.c_str(), &now) != 0 || held.st_dev != v.dev ||
        held.st_ino != v.ino || now.st_dev != v.dev || now.st_ino != v.ino)
        *gone = true;
    else
        ok = RenameAside(path, v.fault == VtHiveFault::Damaged ? "damaged" : "not-a-hive",
                         v.suffix.empty(), aside);
    int err = errno;
    close(fd);  // and with it the hold
    errno = err;
    return ok;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The program's way with a hive that is damaged or not ours: moved aside, said in one line.
// False when it stays where it is (the verdict then says why).
bool MoveAsideAndSay(const Place& p, Verdict* v)
{
    std::string aside;
    bool gone = false;
    if (!MoveAside(p, *v, &aside, &gone)) {
        v->what += std::string("; it cannot be moved aside: ") + std::strerror(errno);
        v->movable = false;
        return false;
    }
    if (gone)
        return true;
    const std::string file = p.file + v->suffix;
    const std::string kept = p.folder + "/" + BaseName(aside);
    const char* me = program_invocation_short_name;
    if (!v->suffix.empty())
        std::fprintf(stderr, "%s: %s beside the registry hive was %s; it is kept as %s.\n",
                     me, file.c_str(), v->what.c_str(), kept.c_str());
    else if (v->fault == VtHiveFault::Damaged)
        std::fprintf(stderr,
                     "%s: the registry hive %s was damaged; it is kept as %s and a new hive "
                     "is made.\n",
                     me, file.c_str(), kept.c_str());
    else
        std::fprintf(stderr,
                     "%s: %s was not a registry hive (%s); it is kept as %s and a new hive is "
                     "made.\n",
                     me, file.c_str(), v->what.c_str(), kept.c_str());
    return true;
}

// A hive that cannot be used is said once (the program's way) when a file stands in its
// place; an unusable folder has been reported by the data folder, and a lock passes.
void SayUnusable(const std::string& file, const Verdict& v)
{
    static std::string said;
    if (!moveAside || v.quiet || v.fault == VtHiveFault::FolderUnusable ||
        v.fault == VtHiveFault::Locked || said == file + v.what)
        return;
    said = file + v.what;
    std::fprintf(stderr,
                 "%s: cannot use %s (%s); settings and high scores will not be saved.\n",
                 program_invocation_short_name, file.c_str(), v.what.c_str());
}

// --- Turns, and writes kept for another try -------------------------------------------------

// A write as it was asked for, to be made again: a key made, or a value set or deleted.
struct Write {
    enum Kind { Key, Set, Delete } kind;
    std::string key;  // the key's path from HKEY_CURRENT_USER
    std::string name;
    DWORD type = 0;
    std::string data;
};

// A write as a call asked for it, by reference: copied only where it must be kept.
struct Asked {
    Write::Kind kind;
    const std::string& key;
    const char* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
    Write Kept() const
    {
        return {kind, key, name ? name : "", type,
                data ? std::string(reinterpret_cast<const char*>(data), size) : std::string()};
    }
};

// The writes of the running turn of the message loop, in one open transaction.
bool turnOpen = false;
std::vector<Write> turnWrites;
// The writes of a turn whose commit failed. Until a commit succeeds again, each write has a
// transaction of its own and returns its error; then these are tried once more.
std::vector<Write> unsaved;
bool failing = false;
LONG unsavedError = ERROR_SUCCESS;  // why they are not saved
// Keys made by the open transaction: undone with it.
std::vector<sqlite3_int64> madeNow;

// The transaction was undone: the keys it made are found again by their paths.
void ForgetMade()
{
    if (madeNow.empty())
        return;
    for (VtKey* key : liveKeys)
        if (std::find(madeNow.begin(), madeNow.end(), key->id) != madeNow.end())
            key->id = UNRESOLVED;
    madeNow.clear();
}

LONG BeginWrite(sqlite3* db);

// Looks up (and with create, makes) each component below parent: ERROR_FILE_NOT_FOUND when
// one is missing. With begun, a walk that has not begun its write yet reads until a key is
// missing, and only then begins it and looks for that key again inside it: a key that is
// there is opened without a write.
LONG Walk(sqlite3* db, sqlite3_int64 parent, const char* path, bool create, sqlite3_int64* out,
          bool* created, bool* begun = nullptr)
{
    sqlite3_int64 id = parent;
    const std::vector<std::string> parts = SplitPath(path);
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string& part = parts[i];
        std::string folded = Fold(part.c_str());
        Stmt find(db, "SELECT id FROM vt_keys WHERE parent = ? AND folded = ?");
        if (!find)
            return LastError(db);
        find.Bind(1, id);
        find.Bind(2, folded);
        int rc = find.Step();
        if (rc == SQLITE_ROW) {
            id = sqlite3_column_int64(find.s, 0);
            continue;
        }
        if (rc != SQLITE_DONE)
            return LastError(db);
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        if (begun && !*begun) {
            if (LONG error = BeginWrite(db))
                return error;
            *begun = true;
            i--;  // another copy may have made it meanwhile
            continue;
        }
        Stmt add(db, "INSERT INTO vt_keys (parent, name, folded) VALUES (?, ?, ?)");
        if (!add)
            return LastError(db);
        add.Bind(1, id);
        add.Bind(2, part);
        add.Bind(3, folded);
        if (add.Step() != SQLITE_DONE)
            return LastError(db);
        id = sqlite3_last_insert_rowid(db);
        madeNow.push_back(id);
        if (created)
            *created = true;
    }
    *out = id;
    return ERROR_SUCCESS;
}

// The id of an open key; one whose making was undone is looked up by its path (and with
// create, made again).
LONG Resolve(sqlite3* db, HKEY key, bool create, sqlite3_int64* id)
{
    if (key == HKEY_CURRENT_USER) {
        *id = ROOT_ID;
        return ERROR_SUCCESS;
    }
    if (key->id != UNRESOLVED) {
        *id = key->id;
        return ERROR_SUCCESS;
    }
    LONG error = Walk(db, ROOT_ID, key->path.c_str(), create, id, nullptr);
    if (error == ERROR_SUCCESS)
        key->id = *id;
    return error;
}

LONG Put(sqlite3* db, sqlite3_int64 key, const char* name, DWORD type, const void* data,
         size_t size)
{
    Stmt put(db,
             "INSERT INTO vt_values (key, name, folded, type, data) VALUES (?, ?, ?, ?, ?) "
             "ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, "
             "data = excluded.data");
    if (!put)
        return LastError(db);
    put.Bind(1, key);
    put.Bind(2, std::string(name ? name : ""));
    put.Bind(3, Fold(name));
    put.Bind(4, static_cast<sqlite3_int64>(type));
    sqlite3_bind_blob(put.s, 5, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
    return put.Step() == SQLITE_DONE ? ERROR_SUCCESS : LastError(db);
}

LONG Erase(sqlite3* db, sqlite3_int64 key, const std::string& name)
{
    Stmt del(db, "DELETE FROM vt_values WHERE key = ? AND folded = ?");
    if (!del)
        return LastError(db);
    del.Bind(1, key);
    del.Bind(2, Fold(name.c_str()));
    if (del.Step() != SQLITE_DONE)
        return LastError(db);
    return sqlite3_changes(db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// A kept write made again, its key made again where it is missing.
LONG Redo(sqlite3* db, const Write& w)
{
    sqlite3_int64 id;
    if (LONG error = Walk(db, ROOT_ID, w.key.c_str(), true, &id, nullptr))
        return error;
    if (w.kind == Write::Set)
        return Put(db, id, w.name.c_str(), w.type, w.data.data(), w.data.size());
    if (w.kind == Write::Delete && Erase(db, id, w.name) == ERROR_BADDB)
        return ERROR_BADDB;
    return ERROR_SUCCESS;
}

bool SameValue(const Write& a, const Write& b)
{
    return a.kind != Write::Key && b.kind != Write::Key &&
           Fold(a.name.c_str()) == Fold(b.name.c_str()) &&
           Fold(a.key.c_str()) == Fold(b.key.c_str());
}

// A commit succeeded while writes were kept: they are tried once more, in one transaction.
// A kept value written again since then is the newer one, and stays.
void RetryUnsaved(sqlite3* db, const Write* newer)
{
    if (newer)
        unsaved.erase(std::remove_if(unsaved.begin(), unsaved.end(),
                                     [&](const Write& w) { return SameValue(w, *newer); }),
                      unsaved.end());
    bool ok = Exec(db, "BEGIN IMMEDIATE");
    for (size_t i = 0; ok && i < unsaved.size(); i++)
        ok = Redo(db, unsaved[i]) == ERROR_SUCCESS;
    if (ok && Exec(db, "COMMIT")) {
        unsaved.clear();
        madeNow.clear();
        failing = false;
        return;
    }
    unsavedError = LastError(db);
    Exec(db, "ROLLBACK");
    ForgetMade();
}

// The turn's transaction is gone: its writes are kept for another try, and said once.
void TurnLost(LONG error)
{
    unsaved.insert(unsaved.end(), turnWrites.begin(), turnWrites.end());
    turnWrites.clear();
    ForgetMade();
    unsavedError = Trouble(error, hiveFolder);
    if (failing)
        return;
    failing = true;
    std::fprintf(stderr,
                 "%s: the last settings could not be saved in %s (%s); each change is now "
                 "saved on its own, and these are tried again once one is.\n",
                 program_invocation_short_name, hiveFolder.c_str(), CauseOf(error));
}

// Commits the writes of the turn that ends.
void CommitTurn()
{
    std::lock_guard lock(hiveMutex);
    if (!turnOpen)
        return;
    turnOpen = false;
    if (Exec(hive, "COMMIT")) {
        turnWrites.clear();
        madeNow.clear();
        return;
    }
    LONG error = LastError(hive);
    Exec(hive, "ROLLBACK");
    TurnLost(error);
}

void CloseAtExit() { VtRegCloseHive(); }

// --- Opening --------------------------------------------------------------------------------

// The hive's place as it is now, a damaged hive or one not ours moved aside first (where
// that is on).
Verdict Examine(const Place& place)
{
    Verdict v = Inspect(place);
    for (int tries = 0; moveAside && v.movable && tries < 3; tries++) {
        if (!MoveAsideAndSay(place, &v))
            break;
        v = Inspect(place);
    }
    return v;
}

// A hive that cannot be used, as Examine found it: kept as the last trouble and said.
LONG Unusable(const Place& place, const Verdict& v)
{
    const std::string file =
        v.fault == VtHiveFault::FolderUnusable ? place.folder : place.file + v.suffix;
    lastTrouble = {v.fault, file, v.what};
    SayUnusable(file, v);
    return v.error;
}

// An open that failed with e: db closed and the cause kept; the error the call returns.
// SQLite tells a file it may not make (or a log, or shared memory beside it) from one that is
// missing only by the last open it tried: the folder is asked.
LONG OpenFailed(sqlite3* db, const Place& place, LONG e)
{
    if (db && sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK) {
        // a link put in the hive's place since it was looked at
        lastTrouble = {VtHiveFault::NotAHive, place.file, LINK};
        e = ERROR_BADDB;
    } else {
        if (e == ERROR_PATH_NOT_FOUND && access(place.folder.c_str(), F_OK) == 0 &&
            access(place.folder.c_str(), W_OK | X_OK) != 0)
            e = ErrorOfErrno(errno);
        Trouble(e, e == ERROR_PATH_NOT_FOUND || e == ERROR_DISK_FULL ? place.folder
                                                                     : place.file);
    }
    sqlite3_close_v2(db);
    return e;
}

// The database at the hive's place (made when missing), if it holds our tables or none;
// else null, with *error.
sqlite3* OpenDatabase(const Place& place, bool missing, Schema* schema, LONG* error)
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (missing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    if (int rc = sqlite3_open_v2(place.open.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
        *error = OpenFailed(db, place, db ? LastError(db) : ErrorOf(rc));
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    *schema = SchemaOf(db);
    if (*schema == Schema::Foreign || *schema == Schema::Unreadable) {
        // Another program's tables or damaged pages since it was looked at; or the hive
        // could not be read here.
        LONG e = LastError(db);
        *error = OpenFailed(db, place, e == ERROR_SUCCESS ? ERROR_BADDB : e);
        return nullptr;
    }
    return db;
}

// The journal set and the tables made where they are missing; false, with *error, when the
// tables could not be made.
//
// A commit in WAL mode is atomic and survives the program being killed; the log is synced
// when the hive is closed at exit. Syncing every commit would cost a first start, which
// writes every setting, about 20 ms; only a power cut while the program runs can lose
// its last writes. The log is folded into the hive once it holds about 800 KB, and cut
// back to 1 MB at most, so that it never keeps growing while the program runs.
// A hive made just now holds nothing yet, so its making (the switch to WAL and the two
// tables) waits for no disk: a power cut can leave only no file, an empty file, an empty
// database or a log without its tables, and the next start completes each of them. On a
// first start these syncs were most of the time spent on settings.
// A hive that has its tables is not written on opening: reading it never waits for
// another copy's write.
bool PrepareDatabase(sqlite3* db, Schema schema, bool made, LONG* error)
{
    Exec(db, made ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = NORMAL");
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA wal_autocheckpoint = 200");
    Exec(db, "PRAGMA journal_size_limit = 1048576");
    bool ok = schema == Schema::Ours ||
              (Exec(db, "BEGIN IMMEDIATE") &&
               Exec(db,
                    "CREATE TABLE IF NOT EXISTS vt_keys (id INTEGER PRIMARY KEY, "
                    "parent INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL, "
                    "UNIQUE (parent, folded));"
                    "CREATE TABLE IF NOT EXISTS vt_values (key INTEGER NOT NULL, "
                    "name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL, "
                    "data BLOB NOT NULL, UNIQUE (key, folded))") &&
               Exec(db, "COMMIT"));
    if (made)
        Exec(db, "PRAGMA synchronous = NORMAL");
    if (!ok) {
        *error = LastError(db);
        Exec(db, "ROLLBACK");
    }
    return ok;
}

// The hive of the data folder, opened at the first call; VtRegCloseHive makes the next call
// look for the folder again. On failure *error says why.
sqlite3* OpenHive(LONG* error)
{
    *error = ERROR_SUCCESS;
    if (hive)
        return hive;
    const Place place = HivePlace();
    const Verdict v = Examine(place);
    if (v.found == Found::Fault) {
        *error = Unusable(place, v);
        return nullptr;
    }
    Schema schema;
    sqlite3* db = OpenDatabase(place, v.found == Found::Missing, &schema, error);
    if (!db)
        return nullptr;
    if (!PrepareDatabase(db, schema, v.found != Found::Hive, error)) {
        *error = OpenFailed(db, place, *error);
        return nullptr;
    }
    hive = db;
    hiveFolder = place.folder;
    // Closing at exit commits what a turn gathered and folds the log back into registry.db.
    static bool closeAtExit = (std::atexit(CloseAtExit), true);
    (void)closeAtExit;
    return hive;
}

// A write begins: in a turn of the message loop it joins the turn's transaction, else it
// has one of its own; so has every write while a turn's writes wait for another try.
LONG BeginWrite(sqlite3* db)
{
    if (turnOpen)
        return ERROR_SUCCESS;
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return LastError(db);
    if (vt::WritesGathered() && !failing) {
        turnOpen = true;
        vt::AtTurnEnd(CommitTurn);
    }
    return ERROR_SUCCESS;
}

// A write ends: its own transaction is committed, or rolled back when it failed (then
// error, the cause, is returned). In a turn only a failed write is undone, and a good one is
// kept until the turn's commit. w is the write, where it could be made again.
LONG EndWrite(sqlite3* db, LONG error, const Asked* w)
{
    if (turnOpen) {
        if (sqlite3_get_autocommit(db)) {
            turnOpen = false;  // SQLite has rolled the whole turn back
            TurnLost(error ? error : LastError(db));
        } else if (error == ERROR_SUCCESS && w) {
            turnWrites.push_back(w->Kept());
        }
        return error;
    }
    if (error == ERROR_SUCCESS && Exec(db, "COMMIT")) {
        madeNow.clear();
        if (failing) {
            const Write newer = w ? w->Kept() : Write{Write::Key, "", "", 0, ""};
            RetryUnsaved(db, &newer);
        }
        return ERROR_SUCCESS;
    }
    if (error == ERROR_SUCCESS)
        error = LastError(db);
    Exec(db, "ROLLBACK");
    ForgetMade();
    return error;
}

bool Live(HKEY key) { return key == HKEY_CURRENT_USER || (key && liveKeys.count(key)); }

const std::string& PathOfKey(HKEY key)
{
    static const std::string root;
    return key == HKEY_CURRENT_USER ? root : key->path;
}

HKEY NewHandle(sqlite3_int64 id, std::string path)
{
    HKEY key = new VtKey{id, std::move(path)};
    liveKeys.insert(key);
    return key;
}

// The open hive for a call on an open key, or the error the call returns.
LONG OpenKeyInHive(HKEY key, sqlite3** db)
{
    if (!Live(key))
        return ERROR_INVALID_HANDLE;
    LONG error;
    *db = OpenHive(&error);
    return error;
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*,
                     PHKEY result, LPDWORD disposition)
{
    std::lock_guard lock(hiveMutex);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &db))
        return err;
    // A key that is there is opened without a write (in a turn, the write has begun).
    sqlite3_int64 parent, id;
    bool begun = turnOpen, created = false;
    LONG error = Resolve(db, key, false, &parent);
    if (error == ERROR_FILE_NOT_FOUND) {
        if (LONG err = BeginWrite(db))
            return err;
        begun = true;
        error = Resolve(db, key, true, &parent);
    }
    if (error == ERROR_SUCCESS)
        error = Walk(db, parent, subKey, true, &id, &created, &begun);
    std::string path = JoinPath(PathOfKey(key), subKey);
    if (begun) {
        const Asked made{Write::Key, path, nullptr, 0, nullptr, 0};
        error = EndWrite(db, error, created ? &made : nullptr);
    }
    if (error)
        return error;
    *result = NewHandle(id, std::move(path));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size)
{
    std::lock_guard lock(hiveMutex);
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &db))
        return err;
    sqlite3_int64 id;
    if (LONG err = Resolve(db, key, false, &id))
        return err;
    Stmt q(db, "SELECT type, data FROM vt_values WHERE key = ? AND folded = ?");
    if (!q)
        return LastError(db);
    q.Bind(1, id);
    q.Bind(2, Fold(name));
    int rc = q.Step();
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW)
        return LastError(db);
    std::string stored = q.Blob(1);
    DWORD length = static_cast<DWORD>(stored.size());
    if (type)
        *type = static_cast<DWORD>(sqlite3_column_int64(q.s, 0));
    if (data) {
        if (*size < length) {
            *size = length;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, stored.data(), length);
    }
    if (size)
        *size = length;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data,
                    DWORD size)
{
    std::lock_guard lock(hiveMutex);
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &db))
        return err;
    if (LONG err = BeginWrite(db))
        return err;
    sqlite3_int64 id;
    LONG error = Resolve(db, key, true, &id);
    if (error == ERROR_SUCCESS)
        error = Put(db, id, name, type, data, size);
    const Asked w{Write::Set, PathOfKey(key), name, type, data, size};
    return EndWrite(db, error, &w);
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard lock(hiveMutex);
    if (key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    if (!key || !liveKeys.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LONG VtRegOpenKey(HKEY parent, LPCSTR path, PHKEY result)
{
    std::lock_guard lock(hiveMutex);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(parent, &db))
        return err;
    sqlite3_int64 from, id;
    LONG error = Resolve(db, parent, false, &from);
    if (error == ERROR_SUCCESS)
        error = Walk(db, from, path, false, &id, nullptr);
    if (error)
        return error;
    *result = NewHandle(id, JoinPath(PathOfKey(parent), path));
    return ERROR_SUCCESS;
}

LONG VtRegListValues(HKEY key, std::vector<VtRegValue>* values)
{
    std::lock_guard lock(hiveMutex);
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &db))
        return err;
    sqlite3_int64 id;
    if (LONG err = Resolve(db, key, false, &id))
        return err;
    Stmt q(db, "SELECT name, type, data FROM vt_values WHERE key = ? ORDER BY rowid");
    if (!q)
        return LastError(db);
    q.Bind(1, id);
    values->clear();
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
        values->push_back({q.Blob(0), static_cast<DWORD>(sqlite3_column_int64(q.s, 1)), q.Blob(2)});
    return rc == SQLITE_DONE ? ERROR_SUCCESS : LastError(db);
}

LONG VtRegListSubkeys(HKEY key, std::vector<std::string>* names)
{
    std::lock_guard lock(hiveMutex);
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &db))
        return err;
    sqlite3_int64 id;
    if (LONG err = Resolve(db, key, false, &id))
        return err;
    Stmt q(db, "SELECT name FROM vt_keys WHERE parent = ? ORDER BY folded");
    if (!q)
        return LastError(db);
    q.Bind(1, id);
    names->clear();
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
        names->push_back(q.Blob(0));
    return rc == SQLITE_DONE ? ERROR_SUCCESS : LastError(db);
}

LONG VtRegDeleteValue(HKEY key, LPCSTR name)
{
    std::lock_guard lock(hiveMutex);
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &db))
        return err;
    if (LONG err = BeginWrite(db))
        return err;
    sqlite3_int64 id;
    LONG error = Resolve(db, key, false, &id);
    if (error == ERROR_SUCCESS)
        error = Erase(db, id, name ? name : "");
    const Asked w{Write::Delete, PathOfKey(key), name, 0, nullptr, 0};
    if (error == ERROR_FILE_NOT_FOUND) {
        EndWrite(db, ERROR_SUCCESS, nullptr);  // nothing changed: nothing to undo
        return error;
    }
    return EndWrite(db, error, &w);
}

void VtRegCloseHive()
{
    std::lock_guard lock(hiveMutex);
    if (!hive)
        return;
    CommitTurn();
    // Kept writes have one last try; what still fails is said, with how many are lost.
    if (failing)
        RetryUnsaved(hive, nullptr);
    size_t lost = std::count_if(unsaved.begin(), unsaved.end(),
                                [](const Write& w) { return w.kind != Write::Key; });
    if (lost)
        std::fprintf(stderr, "%s: %zu settings could not be saved in %s (%s) and are lost.\n",
                     program_invocation_short_name, lost, hiveFolder.c_str(),
                     CauseOf(unsavedError));
    unsaved.clear();
    failing = false;
    madeNow.clear();
    // Folds the log into the hive as far as no other copy still reads it; closing the last
    // connection then removes the log.
    sqlite3_wal_checkpoint_v2(hive, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    FinalizeKept();
    sqlite3_close_v2(hive);
    hive = nullptr;
}

void VtRegSetBusyTimeout(int ms)
{
    std::lock_guard lock(hiveMutex);
    busyTimeoutMs = ms;
    if (hive)
        sqlite3_busy_timeout(hive, ms);
}

VtHiveTrouble VtRegLastTrouble()
{
    std::lock_guard lock(hiveMutex);
    return lastTrouble;
}

void VtRegMoveAsideDamaged(bool on)
{
    std::lock_guard lock(hiveMutex);
    moveAside = on;
}
