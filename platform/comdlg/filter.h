// The pure parts of the file chooser: the program's filter list as Qt name filters, the
// initial file name, and the answer written back into the caller's buffer.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/winapi.h"

namespace vt {

struct FilterPair {
    QString description;
    std::vector<std::string> patterns;  // "*.bmp", split at ';'
};

// Pairs of zero-terminated strings, the list closed by an empty string; at most maxBytes are
// read (a list without its closing string ends there).
std::vector<FilterPair> ParseFilter(const char* list, size_t maxBytes = 4096);

// A pattern matched without regard to case, in the glob form Qt's filter takes:
// "*.bmp" -> "*.[bB][mM][pP]".
QString CaseFreePattern(const std::string& pattern);

// The Qt name filter of a pair: its description, then the case-free patterns in
// parentheses (the dialog hides that part and shows the description).
QString QtNameFilter(const FilterPair& pair);

// The initial name from the caller's buffer (file-system bytes; a backslash separates
// folders): the folder to open and the file to preselect, relative to cwd when not absolute.
struct InitialName {
    std::string folder;  // "" for the current directory
    std::string file;    // "" for none
};
InitialName SplitInitialName(const char* buffer, size_t maxBytes);

// Writes the chosen path into the caller's buffer when it fits with its terminator.
// Sets the offsets of the name and the extension. A path that does not fit changes nothing
// and gives false: a shortened path would name another file.
bool StoreChosenPath(const std::string& path, OPENFILENAMEA* ofn);

}  // namespace vt
