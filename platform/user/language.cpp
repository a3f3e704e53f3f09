// The language of the user interface, read once from the environment the way gettext reads
// it: Japanese, the programs' own language, unless the environment names English first.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/language.h"

namespace vt {
namespace {

constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

// The language an entry such as "en_GB.UTF-8", "ja" or "en@quot" names, if it is one of ours.
std::optional<LANGID> Named(std::string_view entry)
{
    std::string_view code = entry.substr(0, entry.find_first_of("_.@"));
    if (code == "ja")
        return kJapanese;
    if (code == "en")
        return kEnglish;
    return std::nullopt;
}

bool Set(const char* value) { return value && *value; }

std::optional<LANGID> chosen;

}  // namespace

LANGID ChooseLanguage(const char* language, const char* lcAll, const char* lcMessages,
                      const char* lang)
{
    // LANGUAGE is a colon list of preferences, taken in order.
    if (Set(language)) {
        std::string_view list(language);
        while (!list.empty()) {
            size_t colon = list.find(':');
            if (auto found = Named(list.substr(0, colon)))
                return *found;
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    // Then the locale of the messages: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    const char* locale = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : lang;
    if (Set(locale))
        if (auto found = Named(locale))
            return *found;
    return kJapanese;  // C, POSIX, unset or another language
}

LANGID UiLanguage()
{
    if (!chosen)
        chosen = ChooseLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return *chosen;
}

void SetUiLanguage(LANGID language) { chosen = language; }

bool UiIsJapanese() { return PRIMARYLANGID(UiLanguage()) == LANG_JAPANESE; }

}  // namespace vt

LANGID GetUserDefaultUILanguage(void) { return vt::UiLanguage(); }
