// Filter lists, initial names and the chosen path of the file chooser.
#include "platform/comdlg/filter.h"

#include <cstring>

#include "platform/host.h"
#include "platform/layer.h"

namespace vt {

// Carries strings between an OPENFILENAMEA and the Qt dialog, keeping no state between calls. On
// the way in, the filter list is cut into pairs, each of which becomes one Qt filter string, and
// the name buffer is split into folder and file. On the way out, the chosen path overwrites that
// same buffer, so the initial name has to be read before the answer is stored.
std::vector<FilterPair> ParseFilter(const char* list, size_t maxBytes)
{
    std::vector<FilterPair> out;
    if (!list)
        return out;
    size_t pos = 0;
    auto next = [&](std::string& s) {
        if (pos >= maxBytes)
            return false;
        const char* start = list + pos;
        size_t len = strnlen(start, maxBytes - pos);
        s.assign(start, len);
        // A string that runs to the bound leaves pos beyond maxBytes, so the next call returns
        // false and the parse ends.
        pos += len + 1;
        return true;
    };
    std::string desc, pats;
    while (next(desc) && !desc.empty()) {
        if (!next(pats))
            break;
        FilterPair p;
        p.description = FromAnsi(desc.c_str());
        size_t start = 0;
        // "*.bmp;*.dib" is cut at 5 and 11; start then becomes 12, past the size, and the loop
        // ends.
        while (start <= pats.size()) {
            size_t end = pats.find(';', start);
            if (end == std::string::npos)
                end = pats.size();
            std::string one = pats.substr(start, end - start);
            while (!one.empty() && one.front() == ' ')
                one.erase(one.begin());
            while (!one.empty() && one.back() == ' ')
                one.pop_back();
            if (!one.empty())
                p.patterns.push_back(one);
            start = end + 1;
        }
        out.push_back(std::move(p));
    }
    return out;
}

QString CaseFreePattern(const std::string& pattern)
{
    QString in = QString::fromUtf8(pattern);
    QString out;
    for (QChar c : in) {
        QChar lo = c.toLower(), up = c.toUpper();
        // Only ASCII letters become a bracket pair; digits, wildcards and other scripts pass
        // through unchanged.
        if (lo != up && c.isLetter() && c.unicode() < 0x80)
            out += QString(u'[') + lo + up + u']';
        else
            out += c;
    }
    return out;
}

QString QtNameFilter(const FilterPair& pair)
{
    QStringList pats;
    // As a glob, "*.*" would demand a dot and hide names without an extension.
    for (const std::string& p : pair.patterns)
        pats << (p == "*.*" ? QStringLiteral("*") : CaseFreePattern(p));
    if (pats.isEmpty())
        pats << QStringLiteral("*");
    return pair.description + QStringLiteral(" (") + pats.join(u' ') + u')';
}

InitialName SplitInitialName(const char* buffer, size_t maxBytes)
{
    InitialName n;
    if (!buffer || maxBytes == 0)
        return n;
    std::string s = vt::HostPath(std::string_view(buffer, strnlen(buffer, maxBytes)));
    size_t slash = s.rfind('/');
    if (slash == std::string::npos) {
        n.file = s;
    } else {
        // For "/a.bmp" the slash is at 0, and an empty folder would mean the current directory,
        // not the root.
        n.folder = slash == 0 ? "/" : s.substr(0, slash);
        n.file = s.substr(slash + 1);
    }
    return n;
}

bool StoreChosenPath(const std::string& path, OPENFILENAMEA* ofn)
{
    // An embedded zero would end the stored name early, so such a path is refused before anything
    // is written.
    if (!ofn || !ofn->lpstrFile || path.empty() || path.size() + 1 > ofn->nMaxFile ||
        path.find('\0') != std::string::npos)
        return false;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    ofn->nFileOffset = (WORD)name;
    // A dot in a folder name does not count: "/a.b/file" has its name at 5 and its dot at 2, so
    // the extension offset is the path's length, 9.
    ofn->nFileExtension = (WORD)(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = path.substr(name);
        // A title that does not fit is left unwritten, and the call still succeeds.
        if (title.size() + 1 <= ofn->nMaxFileTitle)
            std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    }
    return true;
}

}  // namespace vt
