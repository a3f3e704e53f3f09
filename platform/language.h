// The interface language, which every library of the layer that shows words follows. No Qt
// here, so that code without windows (the game's own tests among it, and vtreg) can ask too;
// the strings library carries it (platform/user/language.cpp).
//
// Japanese and English are the programs' own resources; every other language is a gettext
// catalogue (share/locale/<code>/LC_MESSAGES/vitrel.mo) translating the English ones.
#pragma once

#include <functional>
#include <string>

#include "platform/winapi.h"

namespace vt {

// One choice of interface language.
struct LanguageChoice {
    std::string code;    // "ja", "en" or a catalogue's code ("fr", "pt_BR")
    // The locale whose conventions (dates, sizes) go with it, without codeset or modifier:
    // "en_GB", "fr_CA", "ja"; empty for the programs' default.
    std::string locale;
};

// Whether the program has a catalogue for a code ("fr", "pt_BR").
using HasCatalogue = std::function<bool(const std::string& code)>;

// LANGUAGE's list, then the messages' locale (LC_ALL, else LC_MESSAGES, else LANG); each
// entry is tried with its territory, then without (pt_BR, then pt), and the first language
// the program has wins. Entries that name only languages it lacks give English; C, POSIX,
// C.UTF-8 and nothing at all give Japanese. Unlike gettext, LANGUAGE counts under C too.
LanguageChoice ChooseLanguage(const char* language, const char* lcAll, const char* lcMessages,
                              const char* lang, const HasCatalogue& has);

// The choice of this run, read from the environment on the first call (the program entry
// makes it first, before any thread starts: it may set LANGUAGE for the C library's gettext).
const LanguageChoice& UiChoice();
const std::string& UiLanguageCode();
// The resources shown: Japanese for "ja", English for any other (a catalogue translates them).
LANGID UiLanguage();
bool UiIsJapanese();
// True when a catalogue translates the English resources.
bool UiHasCatalogue();
// For tests: Japanese or English without a catalogue, or a catalogue's language by its code.
void SetUiLanguage(LANGID language);
void SetUiLanguageCode(const std::string& code);

// The code page of the program's narrow texts: CP932 (932) with the Japanese interface,
// UTF-8 (CP_UTF8) with any other.
constexpr UINT kCodePageJapanese = 932;
constexpr UINT kCodePageUtf8 = 65001;
UINT UiCodePage();
// The bytes of the character that begins at text (at most left bytes) in the interface's
// code page: 1 or 2 in CP932, 1 to 4 in UTF-8; never more than left, never 0 while left > 0.
size_t NarrowCharLength(const char* text, size_t left);

// The folder of the compiled catalogues: share/locale beside the program's own folder (the
// build tree's bin/ and an installed /usr/games both have it), else the install's.
const std::string& LocaleDir();
void SetLocaleDir(const std::string& dir);  // tests: before SetUiLanguageCode
bool CatalogueInstalled(const std::string& code);

// The catalogue's UTF-8 text for english in context (null: none), or english itself where
// the catalogue lacks it (untranslated or fuzzy) or the interface has no catalogue.
const char* Translate(const char* context, const char* english);
// The layer's own words and the command-line texts: Translate without a context. The
// catalogue template's extraction looks for Tr("...") in the sources.
inline const char* Tr(const char* english) { return Translate(nullptr, english); }
// Marks a text for the template that is translated later, where it is used.
#define VT_TR_NOOP(english) english

}  // namespace vt
