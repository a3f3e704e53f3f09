// The program's resource table: lookup by type, name and language. No Qt here, so that
// code without windows (the game's own tests among it) can load strings too.
#pragma once

#include "platform/language.h"
#include "platform/winapi.h"

namespace vt {

// The table searched: the program's own unless a test has put another in place.
const VtResourceTable* ResourceTable();
void SetResourceTable(const VtResourceTable* table);  // nullptr: back to the program's

// A name is a string (compared without regard to case, as resource names are) or an
// integer made with MAKEINTRESOURCEA ("#12" in text form also matches). The resource in the
// interface language is found first, else the Japanese (or neutral) one.
const VtResource* FindResource(VtResourceType type, LPCSTR name);
// A string of the string tables, found the same way; null for an unknown id.
const VtResChar* FindString(UINT id);
// Japanese and neutral resources are the programs' own; any other is a translation.
bool IsJapaneseOrNeutral(LANGID language);

}  // namespace vt
