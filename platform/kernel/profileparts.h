// What the rooms of the private profiles share; nothing outside them includes it.
//   profilelines.cpp  a profile's text as lines: parsing, finding a key, applying a write
//   profiletext.cpp   what the calls answer from the lines, and which writes they take
//   profilecache.cpp  the profiles as this process knows them, read again when the file changes
//   profilesave.cpp   saving a profile's writes: under the writers' lock, atomically
//   profilesync.cpp   syncing the files saved at the ends of turns, on a thread of its own
//   profile.cpp       the program's calls
//
// Sections and keys compare without regard to ASCII case, and every line the call does not
// change is kept byte for byte (line ends, comments, garbage, binary bytes).
//
// A write of a turn has answered before its save. When that save or its sync fails (a full
// disk), the failure is said once on stderr, and the profile saves every later write at once,
// as without a loop, so that the program hears of each failure, until a save succeeds: that
// save takes along the writes the failure held back.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/winapi.h"

namespace vt::profile {

// ---- Lines (profilelines.cpp) ---------------------------------------------------------------

// ASCII case-insensitive comparison that steps over Shift-JIS pairs whole.
bool SameName(std::string_view a, std::string_view b);

// One line of a profile: its bytes with its own line end ("\r\n", "\n", or at the end of the
// file "\r" or nothing), and what it is, found once when the line is made.
struct Line {
    enum class Kind : unsigned char { Other, Blank, Section, Key };
    std::string bytes;
    size_t length = 0;  // without the line end
    Kind kind = Kind::Other;
    size_t nameAt = 0, nameLength = 0;    // the section's name or the key
    size_t valueAt = 0, valueLength = 0;  // a key's value

    explicit Line(std::string whole);
    std::string_view Name() const { return std::string_view(bytes).substr(nameAt, nameLength); }
    std::string_view Value() const { return std::string_view(bytes).substr(valueAt, valueLength); }
    bool EndsLine() const { return !bytes.empty() && bytes.back() == '\n'; }

private:
    void Mark(std::string_view part, size_t* at, size_t* n) const;
};

using Lines = std::vector<Line>;

Lines Parse(std::string_view text);
std::string Compose(const Lines& lines);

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

Found Locate(const Lines& lines, std::string_view section, const char* key);

// One write of the program: a null key removes the section, a null text the key.
struct Edit {
    std::string section;
    bool hasKey = false, hasText = false;
    std::string key, text;
};

// What a write did to the lines: changed them, wrote a key with the text it had, or found
// nothing to do (a missing section or key removed).
enum class Applied { Changed, Same, Nothing };

Applied Apply(Lines& lines, const Edit& e);

// ---- Answers (profiletext.cpp) -------------------------------------------------------------

// What GetPrivateProfileStringA answers from a profile's lines (out and size checked).
DWORD ReadLines(const Lines& lines, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size);
// What GetPrivateProfileIntA answers (section and key not null): decimal digits after
// optional spaces, up to the first other character, as an unsigned 16-bit number; a larger
// number keeps its low 16 bits, a text without digits gives 0.
UINT ReadNumber(const Lines& lines, LPCSTR section, LPCSTR key, int def);
// A text, key or section with a line break in it would forge lines of its own, and a section
// with "]" or a key with "=" would not be read back as written: such a write is refused. So is
// a key written whose line would be another kind of line (a section header, "[", or a comment,
// ";") or that the reader would not find again (a name with blanks at its ends).
bool WriteAllowed(LPCSTR section, LPCSTR key, LPCSTR text);

// ---- The profiles known (profilecache.cpp) -------------------------------------------------

// Which version of a file a text was read from or written as.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime = 0, ctime = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOfPath(const std::string& path);

// Reads a profile. Only a regular file is read, and opening never waits (a FIFO, a device,
// a folder or a socket in its place is a file that cannot be read). A missing file reads as
// empty. False when the file is there but cannot be read.
bool ReadProfileFile(const std::string& path, std::string* out, Stamp* stamp);

uint64_t HashOf(std::string_view text);
long long NowNs();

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

// Guards every profile, the set of failing ones and what the calls do with them.
extern std::mutex profilesMutex;
// The profiles by path. Never destroyed: the writes still pending are saved at exit, after
// static destructors may have run.
std::unordered_map<std::string, Profile>& Profiles();
// The profile of a path, up to date.
Profile& Use(const std::string& path);

// ---- Saving (profilesave.cpp) --------------------------------------------------------------

std::string FolderOf(const std::string& path);

// Profiles a save of writes already answered has failed for: until a save succeeds, each
// write is saved at once and answers for itself. Guarded by profilesMutex.
std::set<std::string>& Failing();
// A save that held answered writes has failed: said when the profile starts failing, once.
void Failed(const std::string& path, const std::string& where, int error);

// A lock file that is there but is no regular file (a link too): the profile cannot be saved.
bool LockUnusable(const std::string& path);
// Saves a profile's pending writes: under the lock, applied to the file as it is now. Returns
// 0 or the error, with where the folder it happened in.
int Save(const std::string& path, Profile& p, bool sync, std::string* where);
// The writes a profile has gathered, saved; a failure keeps them and makes the profile fail.
int SaveGathered(const std::string& path, Profile& p, bool sync);
// Every profile's gathered writes saved: at the end of a turn of the loop, or at exit.
void SaveAtTurnEnd();
void SaveAtExit();

// ---- Syncing (profilesync.cpp) -------------------------------------------------------------

// The file saved for profile, left to the background syncer.
void SyncLater(const std::string& file, const std::string& profile);
// At exit: whatever waits is synced before the process ends.
void SyncWaiting();

}  // namespace vt::profile
