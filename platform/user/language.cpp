// The language of the user interface, read once from the environment the way gettext reads
// it, and the catalogues that translate the English resources, read with the C library's
// own gettext.
#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/language.h"

#ifndef VT_LOCALEDIR
#define VT_LOCALEDIR "/usr/share/locale"
#endif

namespace vt {
namespace {

constexpr const char* kDomain = "vitrel";
constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

bool Set(const char* value) { return value && *value; }

// "pt_BR.UTF-8@euro" names pt_BR; "C", "POSIX" and "C.UTF-8" name no language.
std::string LocaleName(std::string_view entry)
{
    std::string name(entry.substr(0, entry.find_first_of(".@")));
    return name == "C" || name == "POSIX" ? std::string() : name;
}

// The language an entry names, if the program has it: with its territory first, then
// without. Japanese and English are the resources' own.
std::optional<std::string> Had(const std::string& name, const HasCatalogue& has)
{
    const std::string language = name.substr(0, name.find('_'));
    if (language == "ja" || language == "en")
        return language;
    if (name != language && has && has(name))
        return name;
    if (has && has(language))
        return language;
    return std::nullopt;
}

std::optional<LanguageChoice> chosen;
std::optional<std::string> localeDir;

// gettext follows LANGUAGE only while the messages' locale is not C, and the player's locale
// need not be generated: its lookups run under C.UTF-8, which the C library always has.
locale_t MessagesLocale()
{
    static locale_t messages = [] {
        locale_t l = newlocale(LC_MESSAGES_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_MESSAGES_MASK, "C.utf8", static_cast<locale_t>(0));
    }();
    return messages;
}

// Points the C library's gettext at the catalogue of code.
void BindCatalogue(const std::string& code)
{
    setenv("LANGUAGE", code.c_str(), 1);
    bindtextdomain(kDomain, LocaleDir().c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The printf conversions of a text in order, each as its letter ("su" for "%s - %u"); "%%" is
// none.
std::string ConversionsOf(const char* text)
{
    std::string letters;
    for (const char* p = text; *p; p++) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char* end = p + 1;
        while (*end && std::strchr("-+ #0123456789.lh", *end))
            end++;
        letters += *end ? *end : '?';
        if (!*end)
            break;
        p = end;
    }
    return letters;
}

}  // namespace

LanguageChoice ChooseLanguage(const char* language, const char* lcAll, const char* lcMessages,
                              const char* lang, const HasCatalogue& has)
{
    // The messages' locale: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    const char* locale = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : lang;
    const std::string localeName = Set(locale) ? LocaleName(locale) : std::string();
    bool namesLanguage = false;
    // The locale that goes with a choice: the entry's own where it names a territory, else
    // the messages' locale where that is of the same language ("en" beside LANG=en_GB).
    auto choice = [&](const std::string& code, const std::string& entry) {
        std::string conventions = entry;
        const std::string base = localeName.substr(0, localeName.find('_'));
        if (entry.find('_') == std::string::npos && base == entry.substr(0, entry.find('_')))
            conventions = localeName;
        return LanguageChoice{code, conventions};
    };
    // LANGUAGE is a colon list of preferences, taken in order.
    if (Set(language)) {
        std::string_view list(language);
        while (!list.empty()) {
            size_t colon = list.find(':');
            const std::string name = LocaleName(list.substr(0, colon));
            if (!name.empty()) {
                namesLanguage = true;
                if (auto found = Had(name, has))
                    return choice(*found, name);
            }
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    if (!localeName.empty()) {
        namesLanguage = true;
        if (auto found = Had(localeName, has))
            return choice(*found, localeName);
    }
    // Only languages the program lacks: English, the language translations are made from.
    // Nothing at all, C or POSIX: the programs' own Japanese.
    return namesLanguage ? LanguageChoice{"en", ""} : LanguageChoice{"ja", ""};
}

const LanguageChoice& UiChoice()
{
    if (!chosen) {
        chosen = ChooseLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                                CatalogueInstalled);
        if (UiHasCatalogue())
            BindCatalogue(chosen->code);
    }
    return *chosen;
}

const std::string& UiLanguageCode() { return UiChoice().code; }

LANGID UiLanguage() { return UiLanguageCode() == "ja" ? kJapanese : kEnglish; }

bool UiIsJapanese() { return UiLanguageCode() == "ja"; }

bool UiHasCatalogue()
{
    const std::string& code = UiLanguageCode();
    return code != "ja" && code != "en";
}

void SetUiLanguage(LANGID language)
{
    chosen = LanguageChoice{PRIMARYLANGID(language) == LANG_JAPANESE ? "ja" : "en", ""};
}

void SetUiLanguageCode(const std::string& code)
{
    chosen = LanguageChoice{code, code};
    if (UiHasCatalogue())
        BindCatalogue(code);
}

UINT UiCodePage() { return UiIsJapanese() ? kCodePageJapanese : kCodePageUtf8; }

size_t NarrowCharLength(const char* text, size_t left)
{
    if (left == 0)
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t width = 1;
    if (UiCodePage() == kCodePageJapanese) {
        width = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    } else if (lead >= 0xC0) {
        // A lead byte and the continuation bytes that follow it.
        const size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        while (width < wanted && width < left &&
               (static_cast<unsigned char>(text[width]) & 0xC0) == 0x80)
            width++;
    }
    return width < left ? width : left;
}

const std::string& LocaleDir()
{
    if (!localeDir) {
        // The build tree keeps the compiled catalogues in share/locale beside bin/.
        const std::string beside = ProgramFolder() + "/../share/locale";
        localeDir = IsFolder(beside) ? beside : std::string(VT_LOCALEDIR);
    }
    return *localeDir;
}

void SetLocaleDir(const std::string& dir) { localeDir = dir; }

bool CatalogueInstalled(const std::string& code)
{
    if (code.empty() || code.find('/') != std::string::npos || code[0] == '.')
        return false;
    struct stat st {};
    const std::string mo = LocaleDir() + "/" + code + "/LC_MESSAGES/" + kDomain + ".mo";
    return stat(mo.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* Translate(const char* context, const char* english)
{
    if (!english || !*english || !UiHasCatalogue())
        return english;
    std::string key;
    if (context) {
        // A context is the message's prefix, parted by EOT, as msgfmt stores it.
        key = std::string(context) + '\x04' + english;
    }
    const char* wanted = context ? key.c_str() : english;
    locale_t previous = uselocale(MessagesLocale() ? MessagesLocale() : LC_GLOBAL_LOCALE);
    const char* found = dgettext(kDomain, wanted);
    uselocale(previous);
    // gettext answers with the key itself where the catalogue has no translation. A
    // translation whose conversions are not the English text's (a catalogue compiled without
    // msgfmt's checks) would print from the wrong arguments: the English stands instead.
    if (found == wanted || ConversionsOf(found) != ConversionsOf(english))
        return english;
    return found;
}

}  // namespace vt

LANGID GetUserDefaultUILanguage(void) { return vt::UiLanguage(); }
