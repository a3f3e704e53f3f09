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

// The first resource of the interface language that matches, else the first Japanese or
// neutral one.
template <typename Matches>
const VtResource* FindInLanguage(VtResourceType type, Matches matches)
{
    const VtResourceTable* table = ResourceTable();
    if (!table || !table->entries)
        return nullptr;
    const WORD wanted = PRIMARYLANGID(UiLanguage());
    const VtResource* fallback = nullptr;
    for (int i = 0; i < table->count; i++) {
        const VtResource& r = table->entries[i];
        if (r.type != type || !matches(r))
            continue;
        if (PRIMARYLANGID(r.language) == wanted)
            return &r;
        // The walk goes on after a fallback is found, because an entry in the interface language
        // may still follow. Among several fallbacks the first in table order stays.
        if (!fallback && IsJapaneseOrNeutral(r.language))
            fallback = &r;
    }
    return fallback;
}

const VtStringEntry* StringIn(const VtResource& r, UINT id)
{
    const auto* entries = static_cast<const VtStringEntry*>(r.data);
    for (int i = 0; entries && i < r.count; i++)
        if (entries[i].id == id)
            return &entries[i];
    return nullptr;
}

// The bytes from 0xA0 to 0xDF between the two ranges, half-width katakana among them, stand alone.
// The parameter is unsigned because a plain char may be negative here.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

#ifndef VT_BUILD16
// The 32-bit build's strings are UTF-16; the program reads them in the Japanese code page,
// a character it cannot hold as "?".
std::string Cp932Of(const char16_t* text)
{
    size_t units = 0;
    while (text[units])
        units++;
    std::string out;
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    if (cd == (iconv_t)-1)
        return out;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text));
    // iconv counts bytes, two for each UTF-16 unit; the terminator is left out.
    size_t inLeft = units * 2;
    char buffer[256];
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, o - buffer);
        // E2BIG means that the buffer is full, not that the text is bad: iconv has moved in and
        // inLeft forward, and the next round goes on from there with an empty buffer.
        if (r == (size_t)-1 && errno != E2BIG) {
            out += '?';  // skip the character
            in += 2;
            inLeft = inLeft >= 2 ? inLeft - 2 : 0;
        }
    }
    iconv_close(cd);
    return out;
}
#endif

}  // namespace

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

const VtResChar* FindString(UINT id)
{
    // The test asks for the id itself, so a translated string table that lacks it is passed over
    // and the Japanese text is found instead. StringIn then succeeds again on the entry chosen.
    const VtResource* r =
        FindInLanguage(VT_RT_STRING, [id](const VtResource& r) { return StringIn(r, id) != nullptr; });
    return r ? StringIn(*r, id)->text : nullptr;
}

}  // namespace vt

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    // With size at least 1 there is room for the terminator, and room below cannot wrap around.
    if (!buffer || size < 1)
        return 0;
    const VtResChar* text = vt::FindString(id);
#ifdef VT_BUILD16
    const std::string bytes = text ? text : "";
#else
    const std::string bytes = text ? vt::Cp932Of(text) : std::string();
#endif
    // Whole characters only, as many as leave room for the terminator.
    const size_t room = (size_t)size - 1;
    size_t n = 0;
    while (n < bytes.size()) {
        // With size 5, room is 4: one single-byte and two double-byte characters take n from 0 to
        // 1 to 3, and the last would need 5, so 3 is returned. A lead byte at the very end counts
        // as one byte.
        size_t width = vt::IsCp932Lead((unsigned char)bytes[n]) && n + 1 < bytes.size() ? 2 : 1;
        if (n + width > room)
            break;
        n += width;
    }
    std::memcpy(buffer, bytes.data(), n);
    buffer[n] = '\0';
    return (int)n;
}
