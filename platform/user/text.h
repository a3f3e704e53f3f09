// Display texts cross the Qt boundary here: the program's texts are CP932 bytes, Qt's are
// Unicode. File-system paths never go through these; they pass as the file system's bytes.
#pragma once

#include <QString>
#include <cstddef>
#include <string>

namespace vt {

// A byte that is no CP932 character becomes U+FFFD; the rest of the text is kept.
QString FromCp932(const char* text);
QString FromCp932(const char* text, size_t length);
// A character CP932 cannot hold becomes "?".
std::string ToCp932(const QString& text);

}  // namespace vt
