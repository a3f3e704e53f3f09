// A profile's text as lines: each line keeps its bytes, and what it is (a section header, a
// key, a blank or any other line) is found once, when it is made.
#include <string>
#include <string_view>
#include <utility>

#include "platform/host.h"
#include "platform/kernel/profileparts.h"

namespace vt::profile {

namespace {

// The result is a view into the caller's bytes, not a copy. Line::Mark depends on that when it
// turns a part into an offset.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A section header's name, if the line is one.
bool SectionName(std::string_view line, std::string_view* name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    // Text after the first "]" is ignored, and a header that lacks one takes the rest of the line:
    // "[a] x" and "[a" both name the section "a".
    size_t close = line.find(']');
    *name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// A key line's key and value, if the line is one.
bool KeyValue(std::string_view line, std::string_view* key, std::string_view* value)
{
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';')
        return false;
    // The first "=" splits the line, so "a=b=c" is the key "a" with the value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

// The line end a new line gets: the file's own (that of its first line), or CRLF in a file
// that has none yet.
std::string_view LineEnd(const Lines& lines)
{
    // Only a file's last line can lack its end. The length leaves out "\r" as well as "\n", so a
    // difference of 2 means CRLF and 1 a bare "\n".
    for (const Line& l : lines)
        if (l.EndsLine())
            return l.bytes.size() - l.length == 2 ? "\r\n" : "\n";
    return "\r\n";
}

}  // namespace

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = a[i], y = b[i];
        // The second byte of a pair can have the value of an ASCII letter. Folding its case would
        // make two different characters equal, so pairs are compared exactly; a lead byte cut off
        // at the end is compared alone.
        if (vt::IsCp932Lead(x)) {
            if (x != y)
                return false;
            if (i + 1 < a.size()) {
                if (a[i + 1] != b[i + 1])
                    return false;
                i++;
            }
            continue;
        }
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

Line::Line(std::string whole) : bytes(std::move(whole))
{
    std::string_view all(bytes);
    length = all.size();
    if (length && all[length - 1] == '\n')
        length--;
    if (length && all[length - 1] == '\r')
        length--;
    std::string_view text = all.substr(0, length), name, key, value;
    // The order of the tests decides the kind: "[a=b]" holds a "=" but is a section, because
    // headers are tried before keys.
    if (Trim(text).empty()) {
        kind = Kind::Blank;
    } else if (SectionName(text, &name)) {
        kind = Kind::Section;
        Mark(name, &nameAt, &nameLength);
    } else if (KeyValue(text, &key, &value)) {
        kind = Kind::Key;
        Mark(key, &nameAt, &nameLength);
        Mark(value, &valueAt, &valueLength);
    }
}

// Parts are kept as offsets, since a view would dangle when the vector moves or copies its lines.
// In "a = 1\r\n" the key is at 0 and the value at 4, each of length 1. A part that isn't empty
// must lie within bytes.
void Line::Mark(std::string_view part, size_t* at, size_t* n) const
{
    *at = part.empty() ? 0 : static_cast<size_t>(part.data() - bytes.data());
    *n = part.size();
}

Lines Parse(std::string_view text)
{
    Lines lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // Each line keeps its "\n", and the last one runs to the end of the text, so Compose gives
        // back exactly what was parsed.
        size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.emplace_back(std::string(text.substr(pos, next - pos)));
        pos = next;
    }
    return lines;
}

std::string Compose(const Lines& lines)
{
    size_t n = 0;
    for (const Line& l : lines)
        n += l.bytes.size();
    std::string text;
    text.reserve(n);
    for (const Line& l : lines)
        text += l.bytes;
    return text;
}

Found Locate(const Lines& lines, std::string_view section, const char* key)
{
    Found f;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const Line& l = lines[i];
        if (l.kind == Line::Kind::Section) {
            // Any header ends the section, even one that repeats its name.
            if (inside) {
                f.sectionNext = i;
                return f;
            }
            if (SameName(l.Name(), section)) {
                inside = true;
                f.section = true;
                f.sectionBegin = i;
                f.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        // Blank lines at the section's end don't count, so a new key goes above them. For "[a]",
        // "x=1", "", "[b]", sectionEnd is 2 and sectionNext is 3.
        if (l.kind != Line::Kind::Blank)
            f.sectionEnd = i + 1;
        if (key && !f.key && l.kind == Line::Kind::Key && SameName(l.Name(), key)) {
            f.key = true;
            f.keyLine = i;
        }
    }
    f.sectionNext = lines.size();
    return f;
}

// Applies a write to the lines.
Applied Apply(Lines& lines, const Edit& e)
{
    const char* key = e.hasKey ? e.key.c_str() : nullptr;
    Found f = Locate(lines, e.section, key);
    const std::string eol(LineEnd(lines));
    const std::string entry = e.hasKey && e.hasText ? e.key + "=" + e.text : std::string();
    // A line without its end (the last of the file) gets one before a line follows it.
    auto endLine = [&](size_t i) {
        if (!lines[i].EndsLine())
            lines[i] = Line(lines[i].bytes + eol);
    };
    if (!e.hasKey) {
        if (!f.section)
            return Applied::Nothing;
        // Comments and blank lines up to the next header go too. A later section of the same name
        // stays, and is the one found from then on.
        lines.erase(lines.begin() + static_cast<long>(f.sectionBegin),
                    lines.begin() + static_cast<long>(f.sectionNext));
        return Applied::Changed;
    }
    if (f.key) {
        Line& l = lines[f.keyLine];
        if (!e.hasText) {
            lines.erase(lines.begin() + static_cast<long>(f.keyLine));
            return Applied::Changed;
        }
        // The whole line is rewritten, so "x = 1" written again with the text "1" becomes "x=1"
        // and counts as changed.
        std::string bytes = entry + l.bytes.substr(l.length);  // the line's own end
        if (bytes == l.bytes)
            return Applied::Same;
        l = Line(std::move(bytes));
        return Applied::Changed;
    }
    if (!e.hasText)
        return Applied::Nothing;
    if (f.section) {
        // sectionEnd is at least one past the header, so this index is valid even in an empty
        // section.
        endLine(f.sectionEnd - 1);
        lines.insert(lines.begin() + static_cast<long>(f.sectionEnd), Line(entry + eol));
        return Applied::Changed;
    }
    // A blank line sets the new section apart; an empty file starts with the header itself.
    if (!lines.empty()) {
        endLine(lines.size() - 1);
        lines.emplace_back(eol);
    }
    lines.emplace_back("[" + e.section + "]" + eol);
    lines.emplace_back(entry + eol);
    return Applied::Changed;
}

}  // namespace vt::profile
