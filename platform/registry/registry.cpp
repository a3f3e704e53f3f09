// HKEY_CURRENT_USER on SQLite: the hive registry.db in the data folder.
//
// Every call reads or writes the file at once (nothing cached), each write in its own
// IMMEDIATE transaction, and the hive runs in WAL mode with a busy timeout, so two running
// copies never lose each other's writes. A file that is not our hive is never touched.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/host.h"
#include "platform/kernel/datadir.h"
#include "platform/registry/hive.h"
#include "platform/winapi.h"

struct VtKey {
    sqlite3_int64 id;
};

namespace {

constexpr sqlite3_int64 ROOT_ID = 0;  // HKEY_CURRENT_USER itself
constexpr int BUSY_TIMEOUT_MS = 10000;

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

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A prepared statement that finalizes itself.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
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

// Our own hive, an empty file or no file at all may be opened for writing; anything else
// (unreadable, not a database, another program's database) is refused untouched.
enum class FileState { Missing, Empty, Database, Refused };

FileState InspectFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? FileState::Missing : FileState::Refused;
    if (!S_ISREG(st.st_mode))
        return FileState::Refused;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileState::Refused;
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

// Looks at an existing database without any chance of writing to it (no journal, no
// recovery, no checkpoint): it must be our hive, and whole.
bool SoundHive(const std::string& path)
{
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            uri += hex;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                              nullptr) == SQLITE_OK &&
              IsOurs(db) && PassesQuickCheck(db);
    sqlite3_close_v2(db);
    return ok;
}

// The hive of the data folder, opened at the first call; VtRegCloseHive makes the next call
// look for the folder again.
sqlite3* OpenHive()
{
    if (hive)
        return hive;
    std::string path = VtDataDir() + "/registry.db";
    FileState state = InspectFile(path);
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
        if (!sound)
            return nullptr;
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (state == FileState::Missing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if (!IsOurs(db)) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    // A commit in WAL mode is atomic and survives the program being killed; the log is synced
    // when the hive is closed at exit. Syncing every commit would cost a first start, which
    // writes every setting, about 20 ms; only a power cut while the program runs can lose
    // its last writes.
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA synchronous = NORMAL");
    bool ok = Exec(db, "BEGIN IMMEDIATE") &&
              Exec(db,
                   "CREATE TABLE IF NOT EXISTS vt_keys (id INTEGER PRIMARY KEY, "
                   "parent INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL, "
                   "UNIQUE (parent, folded));"
                   "CREATE TABLE IF NOT EXISTS vt_values (key INTEGER NOT NULL, "
                   "name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL, "
                   "data BLOB NOT NULL, UNIQUE (key, folded))") &&
              Exec(db, "COMMIT");
    if (!ok) {
        Exec(db, "ROLLBACK");
        sqlite3_close_v2(db);
        return nullptr;
    }
    hive = db;
    // Closing at exit folds the write-ahead log back into registry.db.
    static bool closeAtExit = (std::atexit(VtRegCloseHive), true);
    (void)closeAtExit;
    return hive;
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
    *db = OpenHive();
    return *db ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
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
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return ERROR_ACCESS_DENIED;
    bool created = false;
    sqlite3_int64 id = WalkPath(db, parent, subKey, true, &created);
    if (id < 0 || !Exec(db, "COMMIT")) {
        Exec(db, "ROLLBACK");
        return ERROR_ACCESS_DENIED;
    }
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
        return ERROR_ACCESS_DENIED;
    q.Bind(1, id);
    q.Bind(2, Fold(name));
    int rc = q.Step();
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW)
        return ERROR_ACCESS_DENIED;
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
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return ERROR_ACCESS_DENIED;
    Stmt put(db,
             "INSERT INTO vt_values (key, name, folded, type, data) VALUES (?, ?, ?, ?, ?) "
             "ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, "
             "data = excluded.data");
    bool ok = false;
    if (put) {
        put.Bind(1, id);
        put.Bind(2, std::string(name ? name : ""));
        put.Bind(3, Fold(name));
        put.Bind(4, static_cast<sqlite3_int64>(type));
        put.Bind(5, bytes);
        ok = put.Step() == SQLITE_DONE;
    }
    if (!ok || !Exec(db, "COMMIT")) {
        Exec(db, "ROLLBACK");
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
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
        return ERROR_ACCESS_DENIED;
    q.Bind(1, id);
    values->clear();
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
        values->push_back({q.Blob(0), static_cast<DWORD>(sqlite3_column_int64(q.s, 1)), q.Blob(2)});
    return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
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
        return ERROR_ACCESS_DENIED;
    q.Bind(1, id);
    names->clear();
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
        names->push_back(q.Blob(0));
    return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG VtRegDeleteValue(HKEY key, LPCSTR name)
{
    std::lock_guard lock(hiveMutex);
    sqlite3_int64 id;
    sqlite3* db;
    if (LONG err = OpenKeyInHive(key, &id, &db))
        return err;
    Stmt del(db, "DELETE FROM vt_values WHERE key = ? AND folded = ?");
    if (!del)
        return ERROR_ACCESS_DENIED;
    del.Bind(1, id);
    del.Bind(2, Fold(name));
    if (del.Step() != SQLITE_DONE)
        return ERROR_ACCESS_DENIED;
    return sqlite3_changes(db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

void VtRegCloseHive()
{
    std::lock_guard lock(hiveMutex);
    if (hive)
        sqlite3_close_v2(hive);
    hive = nullptr;
}
