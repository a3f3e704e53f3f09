// Registry operations beyond the program's own calls, for vtreg and the tests.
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
