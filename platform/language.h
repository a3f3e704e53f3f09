// The interface language, which every library of the layer that shows words follows. No Qt
// here, so that code without windows (the game's own tests among it) can ask too; the user
// library carries it (platform/user/language.cpp).
#pragma once

#include "platform/winapi.h"

namespace vt {

// The interface language: LANGUAGE's list, then the messages' locale (LC_ALL, LC_MESSAGES,
// LANG, the first set); the first entry naming ja or en wins, else Japanese. UiLanguage reads
// the environment on its first call (the program entry makes it at start); SetUiLanguage is
// for tests.
LANGID ChooseLanguage(const char* language, const char* lcAll, const char* lcMessages,
                      const char* lang);
LANGID UiLanguage();
void SetUiLanguage(LANGID language);
bool UiIsJapanese();

}  // namespace vt
