// Registry operations beyond the program's own calls, for vtreg and the tests; the registry
// library (platform/registry) carries them.
#pragma once

#include <string>
#include <vector>

#include "platform/winapi.h"

struct VtRegValue {
    std::string name;
    DWORD type;
    std::string data;  // the stored bytes
};

// Opens an existing key (never creates one); ERROR_FILE_NOT_FOUND when it is missing.
LONG VtRegOpenKey(HKEY parent, LPCSTR path, PHKEY result);
// The key's values in the order they were first written, and its subkeys' names by name.
LONG VtRegListValues(HKEY key, std::vector<VtRegValue>* values);
LONG VtRegListSubkeys(HKEY key, std::vector<std::string>* names);
LONG VtRegDeleteValue(HKEY key, LPCSTR name);
// Closes the hive, so the next call opens it again from the current data folder.
void VtRegCloseHive();
// How long a call waits for another copy that holds the hive (10 s unless set).
void VtRegSetBusyTimeout(int ms);

// What kept the last failed call from the hive, in terms a user can act on.
enum class VtHiveFault {
    None,
    FolderUnusable,  // the settings folder is missing and cannot be made, or is no folder
    Damaged,         // the hive, or the log beside it, is damaged
    NotAHive,        // not our hive: another program's database, no database, a link, a folder
    Locked,          // another program holds the hive
    AccessDenied,    // the hive or its folder may not be read or written (read-only)
    DiskFull,
    Failed,          // any other failure of the file system
};
struct VtHiveTrouble {
    VtHiveFault fault = VtHiveFault::None;
    std::string file;  // the file or folder at fault
    std::string what;  // what is wrong with it, in a few words ("a symbolic link" ...)
};
VtHiveTrouble VtRegLastTrouble();

// A hive that is damaged or not ours is moved aside beside it, under a name that says so and
// when, and a fresh one is made in its place, with one line on stderr: the program's way, and
// the default. Off (vtreg), such a hive is left as it is and only the calls' errors tell.
void VtRegMoveAsideDamaged(bool on);
