// The languages of po/LINGUAS, read when the test runs, so that a language added there is
// tested with no edit of the test; and the interface in one of them, from the build's
// compiled catalogues. The test target defines VT_SOURCE_DIR and VT_BUILD_DIR.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/language.h"

namespace vt::test {

// The codes: white space between them, "#" to the end of a line a comment.
inline std::vector<std::string> Linguas()
{
    std::vector<std::string> codes;
    std::ifstream file(VT_SOURCE_DIR "/po/LINGUAS");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string code; words >> code;)
            codes.push_back(code);
    }
    return codes;
}

// "ja", "en" or a catalogue's code.
inline void SpeakCode(const std::string& code)
{
    if (code == "ja" || code == "en") {
        SetUiLanguage(MAKELANGID(code == "ja" ? LANG_JAPANESE : LANG_ENGLISH, SUBLANG_DEFAULT));
        return;
    }
    SetLocaleDir(VT_BUILD_DIR "/share/locale");
    SetUiLanguageCode(code);
}

}  // namespace vt::test
