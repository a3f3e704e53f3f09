// Resource texts, label forms and icons.
#include "platform/user/resource.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/layer.h"

namespace vt {
namespace {

// Turns raw resource data into what the interface draws: strings, label forms and icon images. A
// caller first decodes a text with ResText, picks the marking convention with MnemonicsOf, and
// then passes both to the label functions, so that the raw access-key markers survive until the
// form is chosen. Two small searches find the marker for either convention and give -1 where there
// is none. Icons are found through FindResource, decoded from rows of hex digits, and kept in
// function-level statics that outlive the call.
constexpr QChar kGroupStart(0x1E);
constexpr QChar kGroupMid(0x1F);

// Index of the access-key group in s, or -1.
qsizetype FindGroup(const QString& s)
{
    // The group is six characters long, so the bound keeps s[i + 5] inside the string; a shorter
    // text never enters the loop.
    for (qsizetype i = 0; i + 5 < s.size(); i++) {
        if (s[i] == u'(' && s[i + 1] == kGroupStart && s[i + 3] == kGroupMid &&
            s[i + 5] == u')')
            return i;
    }
    return -1;
}

// Index of the "&" that marks the access key (not one of a "&&" pair), or -1.
qsizetype FindAmpersand(const QString& s)
{
    for (qsizetype i = 0; i + 1 < s.size(); i++) {
        if (s[i] != u'&')
            continue;
        if (s[i + 1] != u'&')
            return i;
        // Steps over the second half of a pair, so it cannot start a marker: in "A&&B&C" the
        // result is 4, not 2.
        i++;
    }
    return -1;
}

}  // namespace

QString WithoutMnemonic(const QString& text)
{
    // "(&R)" is shown as "(R)" with the R underlined; "&&" is one ampersand.
    QString out;
    for (qsizetype i = 0; i < text.size(); i++) {
        // Drops the marker and copies whatever follows it, so "&&" leaves one ampersand. A lone
        // "&" at the very end has nothing to mark and is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            i++;
        out += text[i];
    }
    return out;
}

Mnemonics MnemonicsOf(const VtResource& resource)
{
    return IsJapaneseOrNeutral(resource.language) ? Mnemonics::Group : Mnemonics::Ampersand;
}

QString ResText(const VtResChar* text)
{
    if (!text)
        return QString();
#ifdef VT_BUILD16
    return FromCp932(text);
#else
    return QString::fromUtf16(text);
#endif
}

QString ResText(const VtResource& resource, const VtResChar* text, const std::string& control)
{
    if (!text)
        return QString();
    // ResourceUtf8 looks up the translation by resource and control, and only for English
    // resources; those of other languages come back converted but untranslated.
    if (!IsJapaneseOrNeutral(resource.language) && UiHasCatalogue())
        return QString::fromUtf8(ResourceUtf8(resource, text, control));
#ifdef VT_BUILD16
    // The Japanese resources' bytes are CP932, the English ones' UTF-8.
    return IsJapaneseOrNeutral(resource.language) ? FromCp932(text) : QString::fromUtf8(text);
#else
    return QString::fromUtf16(text);
#endif
}

QString MenuLabel(const QString& raw, Mnemonics marks)
{
    if (marks == Mnemonics::Ampersand)
        return raw;  // Qt marks its mnemonics the same way
    QString out;
    // Only the part before the tab is searched and rewritten; the shortcut text is appended
    // unchanged.
    qsizetype tab = raw.indexOf(u'\t');
    QString head = tab < 0 ? raw : raw.left(tab);
    qsizetype g = FindGroup(head);
    for (qsizetype i = 0; i < head.size(); i++) {
        if (i == g) {
            out += u"(&";
            out += head[i + 2];
            out += u')';
            // With the loop's own increment this passes all six characters of the group, which
            // becomes the four of "(&G)".
            i += 5;
            continue;
        }
        // Ampersands are literal under this convention, so each is doubled to keep Qt from reading
        // it as a mnemonic.
        if (head[i] == u'&')
            out += u'&';
        out += head[i];
    }
    if (tab >= 0)
        out += raw.mid(tab);
    return out;
}

QString PlainLabel(const QString& raw, Mnemonics marks)
{
    if (marks == Mnemonics::Ampersand)
        return WithoutMnemonic(raw);
    QString out = raw;
    qsizetype g = FindGroup(out);
    if (g >= 0)
        out.replace(g, 6, QString(u'(') + out[g + 2] + u')');
    return out;
}

QChar AccessKey(const QString& raw, Mnemonics marks)
{
    if (marks == Mnemonics::Ampersand) {
        qsizetype a = FindAmpersand(raw);
        return a < 0 ? QChar() : raw[a + 1];
    }
    qsizetype g = FindGroup(raw);
    return g < 0 ? QChar() : raw[g + 2];
}

QImage IconImage(const VtIconImage& icon)
{
    if (icon.width <= 0 || icon.height <= 0 || icon.width > 256 || icon.height > 256 ||
        !icon.palette || !icon.rows)
        return QImage();
    QImage img(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; y++) {
        const char* row = icon.rows[y];
        // A row may be longer than the width, the rest being ignored, but a shorter one would be
        // read past its end.
        if (!row || std::strlen(row) < (size_t)icon.width)
            return QImage();
        for (int x = 0; x < icon.width; x++) {
            int c = row[x];
            int index = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (index < 0)
                return QImage();
            // The palette's top byte is masked off and replaced by full alpha, so every pixel is
            // opaque. The digit "b" picks palette entry 11.
            img.setPixel(x, y, 0xFF000000u | (icon.palette[index] & 0xFFFFFFu));
        }
    }
    return img;
}

}  // namespace vt

HICON LoadIconA(HINSTANCE, LPCSTR name)
{
    static VtIcon* standard = nullptr;
    // Tested before the table lookup, so this number gives the built-in icon whatever the resource
    // table holds.
    if (IS_INTRESOURCE(name) && (UINT_PTR)name == 32512) {
        // The system's application icon: a plain framed square.
        if (!standard) {
            standard = new VtIcon;
            standard->image = QImage(32, 32, QImage::Format_ARGB32);
            standard->image.fill(0xFFFFFFFFu);
            for (int i = 0; i < 32; i++) {
                standard->image.setPixel(i, 0, 0xFF000000u);
                standard->image.setPixel(i, 31, 0xFF000000u);
                standard->image.setPixel(0, i, 0xFF000000u);
                standard->image.setPixel(31, i, 0xFF000000u);
            }
        }
        return standard;
    }
    const VtResource* r = vt::FindResource(VT_RT_ICON, name);
    if (!r || !r->data)
        return nullptr;
    QImage img = vt::IconImage(*static_cast<const VtIconImage*>(r->data));
    if (img.isNull())
        return nullptr;
    // Icons live as long as the program, as resource icons do; one per resource.
    static std::vector<std::pair<const VtResource*, std::unique_ptr<VtIcon>>> loaded;
    for (auto& [res, icon] : loaded)
        if (res == r)
            return icon.get();
    // The vector holds pointers, so handles given out earlier stay valid when it grows.
    return loaded.emplace_back(r, std::make_unique<VtIcon>(VtIcon{img})).second.get();
}
