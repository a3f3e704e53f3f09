/*
 * Converts display text between narrow bytes and QString. The CP932 route passes through UTF-8:
 * iconv handles the CP932 side and Qt the Unicode side, with converters opened on a thread's first
 * use. FromAnsi and ToAnsi ask UiCodePage at each call: the Japanese code page takes that route,
 * any other is treated as UTF-8 and skips iconv.
 */
#include "platform/layer.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace vt {
namespace {

// Judges by the lead byte alone; a stray continuation byte (0x80 to 0xBF) counts as 1, so a skip
// still moves forward.
size_t Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// One converter per direction and thread; iconv keeps shift state, so each call resets it.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in; an input sequence it cannot convert is skipped (one character of UTF-8
    // input when utf8In, else one byte) and replaced by bad.
    std::string run(const char* in, size_t length, bool utf8In, const std::string& bad)
    {
        std::string out;
        if (!ok())
            return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        char* src = const_cast<char*>(in);
        size_t left = length;
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            // Kept before r is checked: a failing call may have converted good text first.
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1))
                continue;
            // Only the buffer is full; src and left have advanced, so the next pass resumes there.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut off at the end): replace and go on.
            size_t skip = utf8In ? Utf8Length(static_cast<unsigned char>(*src)) : 1;
            // A cut-off sequence can claim more than remains: lead 0xE3 with 2 bytes left asks for
            // 3 and skips 2, so left cannot wrap below zero.
            size_t n = skip < left ? skip : left;
            src += n;
            left -= n;
            out += bad;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

Converter& ToUtf8()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& ToCp()
{
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

QString FromCp932(const char* text, size_t length)
{
    if (!text || length == 0)
        return QString();
    // Skipping one byte lets the next be tried afresh: in 0x81 0x20 the first is replaced and the
    // space survives.
    std::string utf8 = ToUtf8().run(text, length, false, "\xEF\xBF\xBD");
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString FromCp932(const char* text)
{
    return text ? FromCp932(text, std::strlen(text)) : QString();
}

std::string ToCp932(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    // Skipping by whole characters turns a four-byte emoji into one "?", not four.
    return ToCp().run(utf8.constData(), static_cast<size_t>(utf8.size()), true, "?");
}

QString FromAnsi(const char* text, size_t length)
{
    if (UiCodePage() == kCodePageJapanese)
        return FromCp932(text, length);
    if (!text || length == 0)
        return QString();
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

QString FromAnsi(const char* text)
{
    return text ? FromAnsi(text, std::strlen(text)) : QString();
}

std::string ToAnsi(const QString& text)
{
    if (UiCodePage() == kCodePageJapanese)
        return ToCp932(text);
    return text.toUtf8().toStdString();
}

}  // namespace vt
