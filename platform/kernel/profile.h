// Inside the private profiles, for tests and the fuzz targets.
#pragma once

#include <string>
#include <string_view>

#include "platform/winapi.h"

namespace vt::profile {

// How often the background syncer has synced the profiles saved at the ends of turns.
unsigned BackgroundSyncs();

// The call the background syncer syncs a file's data with (fdatasync; null: fdatasync again).
void SetDataSyncForTests(int (*sync)(int fd));

// A profile's text read and written as the calls read and write a file of those bytes, with
// no file: what GetPrivateProfileStringA answers, and the text a WritePrivateProfileStringA
// of a section, key and value saves in its place (false, the text untouched: the write is
// refused). For the fuzz targets.
DWORD ReadText(std::string_view text, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size);
bool WriteText(std::string& text, LPCSTR section, LPCSTR key, LPCSTR value);

}  // namespace vt::profile
