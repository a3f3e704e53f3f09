// What the calls answer from a profile's lines and which writes they take, apart from any
// file, so that the fuzz targets run it on texts of their own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel/profile.h"
#include "platform/kernel/profileparts.h"
#include "platform/winapi.h"

namespace vt::profile {

namespace {

// The value as the program sees it: a matching pair of quotes around it is dropped.
std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Copies a text into out of size bytes, cut to fit; returns the bytes copied.
DWORD CopyOut(std::string_view s, LPSTR out, DWORD size)
{
    size_t nul = s.find('\0');
    if (nul != std::string_view::npos)
        s = s.substr(0, nul);
    DWORD n = static_cast<DWORD>(std::min<size_t>(s.size(), size - 1));
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return n;
}

// Names separated by zero bytes, with one more at the end; cut to fit as the platform does.
DWORD CopyList(const std::string& list, LPSTR out, DWORD size)
{
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        if (list.empty())
            out[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::memcpy(out, list.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

bool HasBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// A name as a line holds it: blanks at its ends are not part of it.
bool Blanked(const char* name)
{
    const size_t n = std::strlen(name);
    return n && (std::strchr(" \t", name[0]) || std::strchr(" \t", name[n - 1]));
}

}  // namespace

DWORD ReadLines(const Lines& lines, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size)
{
    if (!section) {
        std::string list;
        for (const Line& l : lines)
            if (l.kind == Line::Kind::Section) {
                list.append(l.Name());
                list += '\0';
            }
        return CopyList(list, out, size);
    }
    Found f = Locate(lines, section, key);
    if (!key) {
        std::string list;
        if (f.section)
            for (size_t i = f.sectionBegin + 1; i < f.sectionNext; i++)
                if (lines[i].kind == Line::Kind::Key) {
                    list.append(lines[i].Name());
                    list += '\0';
                }
        return CopyList(list, out, size);
    }
    if (f.key)
        return CopyOut(Unquote(lines[f.keyLine].Value()), out, size);
    return CopyOut(def ? def : "", out, size);
}

UINT ReadNumber(const Lines& lines, LPCSTR section, LPCSTR key, int def)
{
    Found f = Locate(lines, section, key);
    if (!f.key)
        return static_cast<UINT>(def);
    std::string_view v = Unquote(lines[f.keyLine].Value());
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        i++;
    uint32_t value = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; i++)
        value = (value * 10 + static_cast<uint32_t>(v[i] - '0')) & 0xFFFF;
    return value;
}

bool WriteAllowed(LPCSTR section, LPCSTR key, LPCSTR text)
{
    if (HasBreak(section) || HasBreak(key) || HasBreak(text) || std::strchr(section, ']') ||
        (key && std::strchr(key, '=')))
        return false;
    return !key || !text || (*key != '[' && *key != ';' && !Blanked(key) && !Blanked(section));
}

DWORD ReadText(std::string_view text, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out,
               DWORD size)
{
    if (!out || size == 0)
        return 0;
    return ReadLines(Parse(text), section, key, def, out, size);
}

bool WriteText(std::string& text, LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!section || !WriteAllowed(section, key, value))
        return false;
    Lines lines = Parse(text);
    if (Apply(lines, {section, key != nullptr, value != nullptr, key ? key : "", value ? value : ""}) ==
        Applied::Changed)
        text = Compose(lines);
    return true;
}

}  // namespace vt::profile
