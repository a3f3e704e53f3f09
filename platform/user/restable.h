// The program's resource table: lookup by type, name and language. No Qt here, so that
// code without windows (the game's own tests among it) can load strings too.
#pragma once

#include <string>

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
// A string of the string tables, found the same way; null for an unknown id. *table, when
// given, is set to the table it was found in.
const VtResChar* FindString(UINT id, const VtResource** table = nullptr);
// Japanese and neutral resources are the programs' own; any other is a translation.
bool IsJapaneseOrNeutral(LANGID language);

// A resource text as UTF-8, and as the program reads it, in the interface's code page
// (platform/language.h). An English resource's texts are what a catalogue translates, in the
// context of the resource and the control that shows them (ResourceContext). A character the
// code page cannot hold becomes "?".
std::string ResourceUtf8(const VtResource& resource, const VtResChar* text,
                         const std::string& control);
std::string ResourceNarrow(const VtResource& resource, const VtResChar* text,
                           const std::string& control);
// The context of a text in the catalogues: the resource's name and the control's key,
// "VT_MENU|1" (a menu item by its command, 0 for a drop-down's title), "VT_HISCORE|title",
// "VT_HISCORE|65535" (a dialog's control by its id), "STRINGTABLE|30" (a string by its id).
std::string ResourceContext(const VtResource& resource, const std::string& control);

}  // namespace vt
