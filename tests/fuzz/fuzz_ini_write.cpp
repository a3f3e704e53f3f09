// The private profiles' writer on arbitrary texts and writes. The input: a flags byte (1: the
// key is null, the section is removed; 2: the value is null, the key is removed), then the
// section, the key and the value, each ended by a zero byte, then the text written to.
//
// A refused write leaves the text as it was. A write changes one run of lines only (the
// key's line, or the lines added for it: a blank line, a header and the key; a removed
// section's lines), and may end a last line that had no line end. Every other key reads as
// before. A value written reads back as written, when the reader gives it as it stands (no
// blanks at its ends, not in a pair of quotes), and writing it again changes nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/profile.h"

namespace {

constexpr size_t kMostReads = 24;

std::string Read(const std::string& text, const char* section, const char* key)
{
    std::string out(text.size() + 300, '\0');
    const DWORD n = vt::profile::ReadText(text, section, key, "\x01<default>", out.data(),
                                          static_cast<DWORD>(out.size()));
    out.resize(n);
    return out;
}

std::vector<std::string> Split(const std::string& s, char at, bool keep)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from < s.size()) {
        size_t end = s.find(at, from);
        end = end == std::string::npos ? s.size() : end + 1;
        parts.push_back(s.substr(from, end - from - (keep || s[end - 1] != at ? 0 : 1)));
        from = end;
    }
    return parts;
}

// Whether after is before with one run of at most removable lines replaced by at most
// addable lines; the last line of before may have gained a line end.
bool OneRunChanged(const std::string& before, const std::string& after, size_t removable,
                   size_t addable)
{
    for (const char* end : {"", "\n", "\r\n"}) {
        if (*end && (before.empty() || before.back() == '\n'))
            continue;
        const std::vector<std::string> a = Split(before + end, '\n', true);
        const std::vector<std::string> b = Split(after, '\n', true);
        size_t head = 0;
        while (head < a.size() && head < b.size() && a[head] == b[head])
            head++;
        size_t tail = 0;
        while (tail < a.size() - head && tail < b.size() - head &&
               a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
            tail++;
        if (a.size() - head - tail <= removable && b.size() - head - tail <= addable)
            return true;
    }
    return false;
}

bool SameAscii(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

// A value the reader gives back as it stands.
bool ReadsAsItStands(const std::string& v)
{
    if (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t'))
        return false;
    return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string fields[3];
    size_t at = 0;
    for (std::string& field : fields) {
        const size_t nul = input.find('\0', at);
        if (nul == std::string::npos)
            return 0;
        field = input.substr(at, nul - at);
        at = nul + 1;
    }
    const char* section = fields[0].c_str();
    const char* key = data[0] & 1 ? nullptr : fields[1].c_str();
    const char* value = data[0] & 2 ? nullptr : fields[2].c_str();
    const std::string before = input.substr(at);

    std::string after = before;
    if (!vt::profile::WriteText(after, section, key, value)) {
        if (after != before)
            __builtin_trap();  // a refused write changed the text
        return 0;
    }
    if (!OneRunChanged(before, after, key ? 1 : SIZE_MAX, key && value ? 3 : 0))
        __builtin_trap();  // lines other than the written ones changed

    size_t reads = 0;  // each read parses the whole text again
    for (const std::string& s : Split(Read(before, nullptr, nullptr), '\0', false)) {
        if (SameAscii(s, section) && !key)
            continue;  // the removed section: a later one of its name shows now
        for (const std::string& k : Split(Read(before, s.c_str(), nullptr), '\0', false)) {
            if (++reads > kMostReads)
                break;
            if (SameAscii(s, section) && SameAscii(k, key))
                continue;
            if (Read(after, s.c_str(), k.c_str()) != Read(before, s.c_str(), k.c_str()))
                __builtin_trap();  // another key reads otherwise
        }
    }

    if (key && value && ReadsAsItStands(value)) {
        if (Read(after, section, key) != value)
            __builtin_trap();  // the value written does not read back
        std::string again = after;
        if (!vt::profile::WriteText(again, section, key, value) || again != after)
            __builtin_trap();  // writing the value it has changed the text
    }
    return 0;
}
