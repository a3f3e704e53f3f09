// Resource lookup by type, name and language, and the string tables.
#include "platform/user/restable.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace vt {
namespace {

// Searches one table from front to back and hands out pointers into it; text is copied when
// LoadStringA fills a caller's buffer. FindResource and FindString both go through FindInLanguage
// with their own test of an entry, so they choose the language by the same rule. The table is
// asked for anew at each search, so SetResourceTable takes effect from the next one.
const VtResourceTable* overrideTable = nullptr;

bool NameMatches(const char* stored, LPCSTR wanted)
{
    if (IS_INTRESOURCE(wanted)) {
        // Integer names: the table writes them as "#<number>".
        if (!stored || stored[0] != '#')
            return false;
        char* end = nullptr;
        unsigned long n = std::strtoul(stored + 1, &end, 10);
        // The digits must run to the end of the name: "#12" matches 12, while "#12a" stops at the
        // "a" and matches nothing.
        return end && *end == '\0' && n == (UINT_PTR)wanted;
    }
    return stored && strcasecmp(stored, wanted) == 0;
}

// The first resource of the interface language that matches, else the first English one,
// else the first Japanese or neutral one: a catalogue's language shows the English resources.
template <typename Matches>
const VtResource* FindInLanguage(VtResourceType type, Matches matches)
{
    const VtResourceTable* table = ResourceTable();
    if (!table || !table->entries)
        return nullptr;
    const WORD wanted = PRIMARYLANGID(UiLanguage());
    const VtResource* english = nullptr;
    const VtResource* own = nullptr;
    for (int i = 0; i < table->count; i++) {
        const VtResource& r = table->entries[i];
        if (r.type != type || !matches(r))
            continue;
        if (PRIMARYLANGID(r.language) == wanted)
            return &r;
        if (!english && PRIMARYLANGID(r.language) == LANG_ENGLISH)
            english = &r;
        if (!own && IsJapaneseOrNeutral(r.language))
            own = &r;
    }
    return english ? english : own;
}

const VtStringEntry* StringIn(const VtResource& r, UINT id)
{
    const auto* entries = static_cast<const VtStringEntry*>(r.data);
    for (int i = 0; entries && i < r.count; i++)
        if (entries[i].id == id)
            return &entries[i];
    return nullptr;
}

// Converts length bytes of from to to; a sequence it cannot convert becomes "?" (one
// character of UTF-16 or UTF-8 input, else one byte).
std::string Convert(const char* to, const char* from, const char* in, size_t length, size_t unit)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        return out;
    char* src = const_cast<char*>(in);
    size_t left = length;
    char buffer[256];
    while (left > 0) {
        char* o = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &o, &room);
        out.append(buffer, o - buffer);
        if (r == (size_t)-1 && errno != E2BIG) {
            out += '?';
            size_t skip = unit;
            if (unit == 0) {  // UTF-8: the whole character
                skip = 1;
                while (skip < left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                    skip++;
            }
            skip = skip < left ? skip : left;
            src += skip;
            left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

bool IsEnglish(const VtResource& r) { return PRIMARYLANGID(r.language) == LANG_ENGLISH; }

#ifdef VT_BUILD16
// The 16-bit build's texts are bytes: the Japanese resources' in CP932, the others' UTF-8.
std::string Utf8Of(const VtResource& r, const char* text)
{
    if (!IsJapaneseOrNeutral(r.language))
        return text;
    return Convert("UTF-8", "CP932", text, std::strlen(text), 1);
}
#else
// The 32-bit build's texts are UTF-16.
size_t Units(const char16_t* text)
{
    size_t units = 0;
    while (text[units])
        units++;
    return units;
}

std::string Utf8Of(const VtResource&, const char16_t* text)
{
    return Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text), Units(text) * 2, 2);
}
#endif

}  // namespace

std::string ResourceContext(const VtResource& r, const std::string& control)
{
    return std::string(r.type == VT_RT_STRING ? "STRINGTABLE" : r.name ? r.name : "") + "|" +
           control;
}

std::string ResourceUtf8(const VtResource& r, const VtResChar* text, const std::string& control)
{
    if (!text)
        return std::string();
    std::string utf8 = Utf8Of(r, text);
    if (IsEnglish(r) && UiHasCatalogue())
        utf8 = Translate(ResourceContext(r, control).c_str(), utf8.c_str());
    return utf8;
}

std::string ResourceNarrow(const VtResource& r, const VtResChar* text, const std::string& control)
{
    if (!text)
        return std::string();
    if (UiCodePage() == kCodePageJapanese) {
        // The Japanese texts as they are: no round trip through Unicode.
#ifdef VT_BUILD16
        if (IsJapaneseOrNeutral(r.language))
            return text;
#else
        return Convert("CP932", "UTF-16LE", reinterpret_cast<const char*>(text), Units(text) * 2, 2);
#endif
        const std::string utf8 = ResourceUtf8(r, text, control);
        return Convert("CP932", "UTF-8", utf8.data(), utf8.size(), 0);
    }
    return ResourceUtf8(r, text, control);
}

const VtResourceTable* ResourceTable()
{
    if (overrideTable)
        return overrideTable;
    return &vtResources ? &vtResources : nullptr;
}

// The pointer alone is kept, so the table must stay alive while it is set and while results found
// in it are in use.
void SetResourceTable(const VtResourceTable* table) { overrideTable = table; }

bool IsJapaneseOrNeutral(LANGID language)
{
    WORD primary = PRIMARYLANGID(language);
    return primary == LANG_JAPANESE || primary == LANG_NEUTRAL;
}

const VtResource* FindResource(VtResourceType type, LPCSTR name)
{
    if (!name)
        return nullptr;
    return FindInLanguage(type, [name](const VtResource& r) { return NameMatches(r.name, name); });
}

const VtResChar* FindString(UINT id, const VtResource** table)
{
    const VtResource* r =
        FindInLanguage(VT_RT_STRING, [id](const VtResource& r) { return StringIn(r, id) != nullptr; });
    if (table)
        *table = r;
    return r ? StringIn(*r, id)->text : nullptr;
}

}  // namespace vt

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size < 1)
        return 0;
    const VtResource* table = nullptr;
    const VtResChar* text = vt::FindString(id, &table);
    const std::string bytes =
        text ? vt::ResourceNarrow(*table, text, std::to_string(id)) : std::string();
    // Whole characters only, as many as leave room for the terminator.
    const size_t room = (size_t)size - 1;
    size_t n = 0;
    while (n < bytes.size()) {
        size_t width = vt::NarrowCharLength(bytes.data() + n, bytes.size() - n);
        if (n + width > room)
            break;
        n += width;
    }
    std::memcpy(buffer, bytes.data(), n);
    buffer[n] = '\0';
    return (int)n;
}
