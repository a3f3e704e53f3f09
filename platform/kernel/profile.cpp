// Private profiles: INI files in the data folder.
//
// Sections and keys compare without regard to ASCII case, and every line the call does not
// change is kept byte for byte (line ends, comments, garbage, binary bytes). A write reads the
// file, builds the new text and replaces the file atomically: a temporary file in the same
// folder, fsync, rename. Writers of one file take an flock on "<file>.lock", so two writers
// never lose each other's keys; readers need no lock, since the rename is atomic.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/kernel/datadir.h"
#include "platform/winapi.h"

namespace {

// ASCII case-insensitive comparison that steps over Shift-JIS pairs whole.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = a[i], y = b[i];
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

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A bare name lies in the data folder; a name with a folder is used as it stands.
std::string ProfilePath(LPCSTR file)
{
    std::string name = file ? file : "";
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos)
        return VtDataDir() + "/" + name;
    return vt::HostPath(name);
}

bool ReadWhole(const std::string& path, std::string* out)
{
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out->append(buf, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

// One line of the file: [begin, end) is its text without the line end, next the start of
// the following line.
struct Line {
    size_t begin, end, next;
};

class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool Next(Line* line)
    {
        if (pos_ >= text_.size())
            return false;
        size_t nl = text_.find('\n', pos_);
        line->begin = pos_;
        line->next = nl == std::string_view::npos ? text_.size() : nl + 1;
        line->end = nl == std::string_view::npos ? text_.size() : nl;
        if (line->end > line->begin && text_[line->end - 1] == '\r')
            line->end--;
        pos_ = line->next;
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// A section header's name, if the line is one.
bool SectionName(std::string_view line, std::string_view* name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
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
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

// Where a section and one of its keys lie in the text. Only the first section of a name
// counts, and within it the first line of the key.
struct Found {
    bool section = false;
    size_t sectionBegin = 0;  // the header line
    size_t sectionEnd = 0;    // after the last line that is not blank
    size_t sectionNext = 0;   // the next section's header, or the end
    bool key = false;
    Line keyLine{};
    std::string_view value;
};

Found Locate(std::string_view text, std::string_view section, const char* key)
{
    Found f;
    Lines lines(text);
    Line line;
    bool inside = false;
    while (lines.Next(&line)) {
        std::string_view s = text.substr(line.begin, line.end - line.begin);
        std::string_view name, k, v;
        if (SectionName(s, &name)) {
            if (inside) {
                f.sectionNext = line.begin;
                return f;
            }
            if (SameName(name, section)) {
                inside = true;
                f.section = true;
                f.sectionBegin = line.begin;
                f.sectionEnd = line.next;
            }
            continue;
        }
        if (!inside)
            continue;
        if (!Trim(s).empty())
            f.sectionEnd = line.next;
        if (key && !f.key && KeyValue(s, &k, &v) && SameName(k, key)) {
            f.key = true;
            f.keyLine = line;
            f.value = v;
        }
    }
    f.sectionNext = text.size();
    return f;
}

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

// The line end a new line gets: the file's own, or CRLF in a file that has none yet.
std::string_view LineEnd(std::string_view text)
{
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos)
        return "\r\n";
    return nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

bool HasBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

bool WriteAtomically(const std::string& path, const std::string& text)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat st;
    mode_t mode = 0644;
    if (stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

// Temporary files of writers that died before their rename. Only a holder of the lock
// calls this, and every writer holds it while its temporary file exists.
void RemoveStaleTemporaries(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string prefix = "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

// Holds the writers' lock of one profile for its lifetime.
class WriteLock {
public:
    explicit WriteLock(const std::string& path)
    {
        fd_ = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~WriteLock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size,
                               LPCSTR file)
{
    if (!out || size == 0)
        return 0;
    std::string text;
    ReadWhole(ProfilePath(file), &text);
    if (!section) {
        std::string list;
        Lines lines(text);
        Line line;
        std::string_view name;
        while (lines.Next(&line))
            if (SectionName(std::string_view(text).substr(line.begin, line.end - line.begin),
                            &name)) {
                list.append(name);
                list += '\0';
            }
        return CopyList(list, out, size);
    }
    Found f = Locate(text, section, key);
    if (!key) {
        std::string list;
        if (f.section) {
            Lines lines(std::string_view(text).substr(0, f.sectionNext));
            Line line;
            std::string_view k, v;
            while (lines.Next(&line))
                if (line.begin > f.sectionBegin &&
                    KeyValue(std::string_view(text).substr(line.begin, line.end - line.begin),
                             &k, &v)) {
                    list.append(k);
                    list += '\0';
                }
        }
        return CopyList(list, out, size);
    }
    if (f.key)
        return CopyOut(Unquote(f.value), out, size);
    return CopyOut(def ? def : "", out, size);
}

// Decimal digits after optional spaces, up to the first other character, as an unsigned
// 16-bit number: a larger number keeps its low 16 bits, a text without digits gives 0.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int def, LPCSTR file)
{
    if (!section || !key)
        return static_cast<UINT>(def);
    std::string text;
    if (!ReadWhole(ProfilePath(file), &text))
        return static_cast<UINT>(def);
    Found f = Locate(text, section, key);
    if (!f.key)
        return static_cast<UINT>(def);
    std::string_view v = Unquote(f.value);
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        i++;
    uint32_t value = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; i++)
        value = (value * 10 + static_cast<uint32_t>(v[i] - '0')) & 0xFFFF;
    return value;
}

// A text, key or section with a line break in it would forge lines of its own, so such a
// write is refused. A null key removes the section, a null text the key.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file)
{
    if (!section)
        return TRUE;  // nothing is cached, so there is nothing to flush
    if (!file || !*file || HasBreak(section) || HasBreak(key) || HasBreak(text) ||
        std::strchr(section, ']') || (key && std::strchr(key, '=')))
        return FALSE;
    std::string path = ProfilePath(file);
    WriteLock lock(path);
    if (!lock.Held())
        return FALSE;
    // A profile that is a link to a file elsewhere stays a link: the file it names is replaced.
    char* target = realpath(path.c_str(), nullptr);
    const std::string where = target ? target : path;
    std::free(target);
    RemoveStaleTemporaries(where);
    std::string old;
    if (!ReadWhole(path, &old) && access(path.c_str(), F_OK) == 0)
        return FALSE;  // there but unreadable: never replace what we cannot keep
    Found f = Locate(old, section, key);
    std::string_view eol = LineEnd(old);
    std::string out;
    out.reserve(old.size() + 64);
    std::string entry = key && text ? std::string(key) + "=" + text : std::string();
    if (!key) {
        if (!f.section)
            return TRUE;
        out.append(old, 0, f.sectionBegin);
        out.append(old, f.sectionNext, std::string::npos);
    } else if (f.key) {
        const Line& l = f.keyLine;
        out.append(old, 0, l.begin);
        if (text) {
            out += entry;
            out.append(old, l.end, l.next - l.end);  // the line's own end
        }
        out.append(old, l.next, std::string::npos);
    } else if (!text) {
        return TRUE;
    } else if (f.section) {
        out.append(old, 0, f.sectionEnd);
        if (f.sectionEnd > 0 && old[f.sectionEnd - 1] != '\n')
            out += eol;
        out += entry;
        out += eol;
        out.append(old, f.sectionEnd, std::string::npos);
    } else {
        out = old;
        if (!out.empty()) {
            if (out.back() != '\n')
                out += eol;
            out += eol;
        }
        out += "[";
        out += section;
        out += "]";
        out += eol;
        out += entry;
        out += eol;
    }
    return WriteAtomically(where, out) ? TRUE : FALSE;
}
