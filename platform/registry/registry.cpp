// HKEY_CURRENT_USER on SQLite: the hive registry.db in the data folder.
//
// Every call reads or writes the file at once (no value is cached), each write in an
// IMMEDIATE transaction (its own, or that of the running turn of the message loop), and the
// hive runs in WAL mode with a busy timeout, so two running copies never lose each other's
// writes. A file that is not our hive is never touched.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host.h"
#include "platform/kernel/datadir.h"
#include "platform/registry/hive.h"
#include "platform/turn.h"
#include "platform/winapi.h"

struct VtKey {
    sqlite3_int64 id;
};

namespace {

constexpr sqlite3_int64 ROOT_ID = 0;  // HKEY_CURRENT_USER itself
int busyTimeoutMs = 10000;  // how long a call waits for another copy's write

std::recursive_mutex hiveMutex;
sqlite3* hive = nullptr;
// Open keys live as long as the program holds them, often to its end: the set is never
// destroyed, so that they stay reachable.
std::unordered_set<VtKey*>& liveKeys = *new std::unordered_set<VtKey*>;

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

// The error of the last failed call on db; a file that could not be opened by its system
// error (a folder we may not write in is no missing path).
LONG LastError(sqlite3* db)
{
    int rc = sqlite3_errcode(db);
    if ((rc & 0xFF) == SQLITE_CANTOPEN && sqlite3_system_errno(db))
        return ErrorOfErrno(sqlite3_system_errno(db));
    return ErrorOf(rc);
}

// Our own hive, an empty file or no file at all may be opened for writing; anything else
// (unreadable, not a database, another program's database) is refused untouched.
enum class FileState { Missing, Empty, Database, Refused };

FileState InspectFile(const std::string& path, LONG* error)
{
    struct stat st;
    *error = ERROR_BADDB;
    if (stat(path.c_str(), &st) != 0) {
        *error = ErrorOfErrno(errno);
        return errno == ENOENT ? FileState::Missing : FileState::Refused;
    }
    if (!S_ISREG(st.st_mode))
        return FileState::Refused;
    int fd = vt::OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        *error = errno == EISDIR || errno == ENXIO ? ERROR_BADDB : ErrorOfErrno(errno);
        return FileState::Refused;
    }
    char header[16];
    ssize_t n = read(fd, header, sizeof header);
    close(fd);
    if (n == 0)
        return FileState::Empty;
    if (n != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "SQLite format 3", sizeof header) != 0)
        return FileState::Refused;
    return FileState::Database;
}

bool IsOurs(sqlite3* db)
{
    Stmt q(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!q)
        return false;
    bool any = false, keys = false, values = false;
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) {
        any = true;
        std::string name = q.Blob(0);
        keys |= name == "vt_keys";
        values |= name == "vt_values";
    }
    if (rc != SQLITE_DONE)
        return false;  // damaged
    return !any || (keys && values);
}

bool PassesQuickCheck(sqlite3* db)
{
    Stmt q(db, "PRAGMA quick_check");
    return q && q.Step() == SQLITE_ROW && q.Blob(0) == "ok" && q.Step() == SQLITE_DONE;
}

// The hive's path, absolute, so that SQLite never takes it for a URI.
std::string HivePath()
{
    std::string path = VtDataDir() + "/registry.db";
    if (path[0] != '/') {
        if (char* cwd = getcwd(nullptr, 0)) {
            path = std::string(cwd) + "/" + path;
            std::free(cwd);
        }
    }
    return path;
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

// Looks at an existing database without any chance of writing to it (no journal, no
// recovery, no checkpoint): it must be our hive, and whole.
bool SoundHive(const std::string& path)
{
    std::string uri = FileUri(path) + "?immutable=1";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                              nullptr) == SQLITE_OK &&
              IsOurs(db) && PassesQuickCheck(db);
    sqlite3_close_v2(db);
    return ok;
}

// The writes of the running turn of the message loop, in one open transaction.
bool turnOpen = false;

void ReportLostWrites(sqlite3* db)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    std::fprintf(stderr, "%s: the last settings could not be saved in %s: %s\n",
                 program_invocation_short_name, sqlite3_db_filename(db, "main"),
                 sqlite3_errmsg(db));
}

// Commits the writes of the turn that ends.
void CommitTurn()
{
    std::lock_guard lock(hiveMutex);
    if (!turnOpen)
        return;
    turnOpen = false;
    if (!Exec(hive, "COMMIT")) {
        ReportLostWrites(hive);
        Exec(hive, "ROLLBACK");
    }
}

void CloseAtExit() { VtRegCloseHive(); }

// The hive of the data folder, opened at the first call; VtRegCloseHive makes the next call
// look for the folder again. On failure *error says why.
sqlite3* OpenHive(LONG* error)
{
    *error = ERROR_SUCCESS;
    if (hive)
        return hive;
    std::string path = HivePath();
    FileState state = InspectFile(path, error);
    if (state == FileState::Refused)
        return nullptr;
    if (state == FileState::Database) {
        // A running copy may be folding its log into the file at this moment: look again
        // before calling the hive damaged.
        bool sound = SoundHive(path);
        for (int retry = 0; !sound && retry < 3; retry++) {
            usleep(50 * 1000);
            sound = SoundHive(path);
        }
        if (!sound) {
            *error = ERROR_BADDB;
            return nullptr;
        }
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (state == FileState::Missing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    if (int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
        *error = db ? LastError(db) : ErrorOf(rc);
        // SQLite tells a file it may not create from one that is missing only by the last
        // open it tried: ask the folder.
        std::string folder = path.substr(0, path.rfind('/'));
        if (*error == ERROR_PATH_NOT_FOUND && access(folder.c_str(), F_OK) == 0 &&
            access(folder.c_str(), W_OK | X_OK) != 0)
            *error = ErrorOfErrno(errno);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    if (!IsOurs(db)) {
        // Another program's tables or damaged pages; or the hive could not be read here.
        *error = LastError(db);
        if (*error == ERROR_SUCCESS)
            *error = ERROR_BADDB;
        sqlite3_close_v2(db);
        return nullptr;
    }
    // A commit in WAL mode is atomic and survives the program being killed; the log is synced
    // when the hive is closed at exit. Syncing every commit would cost a first start, which
    // writes every setting, about 20 ms; only a power cut while the program runs can lose
    // its last writes. The log is folded into the hive once it holds about 800 KB, and cut
    // back to 1 MB at most, so that it never keeps growing while the program runs.
    // A hive made just now holds nothing yet, so its making (the switch to WAL and the two
    // tables) waits for no disk: a power cut can leave only no file, an empty file, an empty
    // database or a log without its tables, and the next start completes each of them. On a
    // first start these syncs were most of the time spent on settings.
    const bool made = state != FileState::Database;
    Exec(db, made ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = NORMAL");
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA wal_autocheckpoint = 200");
    Exec(db, "PRAGMA journal_size_limit = 1048576");
    bool ok = Exec(db, "BEGIN IMMEDIATE") &&
              Exec(db,
                   "CREATE TABLE IF NOT EXISTS vt_keys (id INTEGER PRIMARY KEY, "
                   "parent INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL, "
                   "UNIQUE (parent, folded));"
                   "CREATE TABLE IF NOT EXISTS vt_values (key INTEGER NOT NULL, "
                   "name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL, "
                   "data BLOB NOT NULL, UNIQUE (key, folded))") &&
              Exec(db, "COMMIT");
    if (made)
        Exec(db, "PRAGMA synchronous = NORMAL");
    if (!ok) {
        *error = LastError(db);
        Exec(db, "ROLLBACK");
        sqlite3_close_v2(db);
        return nullptr;
    }
    hive = db;
    *error = ERROR_SUCCESS;
    // Closing at exit commits what a turn gathered and folds the log back into registry.db.
    static bool closeAtExit = (std::atexit(CloseAtExit), true);
    (void)closeAtExit;
    return hive;
}

// A write begins: in a turn of the message loop it joins the turn's transaction, else it
// has one of its own.
LONG BeginWrite(sqlite3* db)
{
    if (turnOpen)
        return ERROR_SUCCESS;
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return LastError(db);
    if (vt::WritesGathered()) {
        turnOpen = true;
        vt::AtTurnEnd(CommitTurn);
    }
    return ERROR_SUCCESS;
}

// A write ends: its own transaction is committed, or rolled back when it failed (then
// error, the cause, is returned). In a turn only a failed write is undone.
LONG EndWrite(sqlite3* db, LONG error)
{
    if (turnOpen) {
        if (sqlite3_get_autocommit(db)) {
            turnOpen = false;  // SQLite has rolled the whole turn back
            ReportLostWrites(db);
        }
        return error;
    }
    if (error == ERROR_SUCCESS && Exec(db, "COMMIT"))
        return ERROR_SUCCESS;
    if (error == ERROR_SUCCESS)
        error = LastError(db);
    Exec(db, "ROLLBACK");
    return error;
}

// The key's id, or -1 for a handle that is no open key.
sqlite3_int64 KeyId(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return ROOT_ID;
    if (key && liveKeys.count(key))
        return key->id;
    return -1;
}

HKEY NewHandle(sqlite3_int64 id)
{
    HKEY key = new VtKey{id};
    liveKeys.insert(key);
    return key;
}

// Looks up (and with create, makes) each component below parent. Returns the id, or -1.
sqlite3_int64 WalkPath(sqlite3* db, sqlite3_int64 parent, const char* path, bool create,
                       bool* created)
{
    sqlite3_int64 id = parent;
    for (const std::string& part : SplitPath(path)) {
        std::string folded = Fold(part.c_str());
        Stmt find(db, "SELECT id FROM vt_keys WHERE parent = ? AND folded = ?");
        if (!find)
            return -1;
        find.Bind(1, id);
        find.Bind(2, folded);
        int rc = find.Step();
        if (rc == SQLITE_ROW) {
            id = sqlite3_column_int64(find.s, 0);
            continue;
        }
        if (rc != SQLITE_DONE || !create)
            return -1;
        Stmt add(db, "INSERT INTO vt_keys (parent, name, folded) VALUES (?, ?, ?)");
        if (!add)
            return -1;
        add.Bind(1, id);
        add.Bind(2, part);
        add.Bind(3, folded);
        if (add.Step() != SQLITE_DONE)
            return -1;
        id = sqlite3_last_insert_rowid(db);
        if (created)
            *created = true;
    }
    return id;
}

// The open hive and the id of an open key in it, or the error a call returns.
LONG OpenKeyInHive(HKEY key, sqlite3_int64* id, sqlite3** db)
{
    *id = KeyId(key);
    if (*id < 0)
        return ERROR_INVALID_HANDLE;
    LONG error;
    *db = OpenHive(&error);
    return error;
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                     REGSAM sam, SECURITY_ATTRIBUTES* security, PHKEY result,
                     LPDWORD disposition)
{
    std::lock_guard lock(hiveMutex);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    sqlite3_int64 parent;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &parent, &db))
        return err;
    if (LONG err = BeginWrite(db))
        return err;
    bool created = false;
    sqlite3_int64 id = WalkPath(db, parent, subKey, true, &created);
    if (LONG err = EndWrite(db, id < 0 ? LastError(db) : ERROR_SUCCESS))
        return err;
    *result = NewHandle(id);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size)
{
    std::lock_guard lock(hiveMutex);
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    sqlite3_int64 id;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &id, &db))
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

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size)
{
    std::lock_guard lock(hiveMutex);
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    sqlite3_int64 id;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &id, &db))
        return err;
    std::string bytes(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const BYTE*>("")),
                      size);
    if (LONG err = BeginWrite(db))
        return err;
    LONG error = ERROR_SUCCESS;
    {
        Stmt put(db,
                 "INSERT INTO vt_values (key, name, folded, type, data) VALUES (?, ?, ?, ?, ?) "
                 "ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, "
                 "data = excluded.data");
        if (put) {
            put.Bind(1, id);
            put.Bind(2, std::string(name ? name : ""));
            put.Bind(3, Fold(name));
            put.Bind(4, static_cast<sqlite3_int64>(type));
            put.Bind(5, bytes);
        }
        if (!put || put.Step() != SQLITE_DONE)
            error = LastError(db);
    }
    return EndWrite(db, error);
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
    sqlite3_int64 from;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(parent, &from, &db))
        return err;
    sqlite3_int64 id = WalkPath(db, from, path, false, nullptr);
    if (id < 0)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(id);
    return ERROR_SUCCESS;
}

LONG VtRegListValues(HKEY key, std::vector<VtRegValue>* values)
{
    std::lock_guard lock(hiveMutex);
    sqlite3_int64 id;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &id, &db))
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
    sqlite3_int64 id;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &id, &db))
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
    sqlite3_int64 id;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &id, &db))
        return err;
    if (LONG err = BeginWrite(db))
        return err;
    LONG error = ERROR_SUCCESS;
    {
        Stmt del(db, "DELETE FROM vt_values WHERE key = ? AND folded = ?");
        if (del) {
            del.Bind(1, id);
            del.Bind(2, Fold(name));
        }
        if (!del || del.Step() != SQLITE_DONE)
            error = LastError(db);
        else if (!sqlite3_changes(db))
            error = ERROR_FILE_NOT_FOUND;
    }
    if (error == ERROR_FILE_NOT_FOUND) {
        EndWrite(db, ERROR_SUCCESS);  // nothing changed: nothing to undo
        return error;
    }
    return EndWrite(db, error);
}

void VtRegCloseHive()
{
    std::lock_guard lock(hiveMutex);
    if (!hive)
        return;
    CommitTurn();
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
