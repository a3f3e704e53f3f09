// The layer's fonts follow the script of the interface language: IPAGothic for Japanese,
// DejaVu Sans for the Latin, Greek and Cyrillic ones, Noto Sans CJK (else another font of the
// script) for Chinese and Korean; each from fontconfig, else from the packaged file.
#include <dlfcn.h>

#include <QApplication>
#include <QFontDatabase>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "platform/layer.h"

namespace vt {

namespace {

// The first of the families fontconfig knows, else the wanted family (or the first) of the
// first packaged file that loads; empty when there is none.
QString FindFamily(const QStringList& wanted, std::initializer_list<const char*> files)
{
    for (const QString& f : wanted)
        if (QFontDatabase::families().contains(f))
            return f;
    // fontconfig may not know it yet: load the packaged file itself. A collection holds
    // several families (Noto Sans CJK: one per region), and the wanted one is taken.
    for (const char* file : files) {
        int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        const QStringList loaded = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        for (const QString& f : wanted)
            if (loaded.contains(f))
                return f;
        if (!loaded.isEmpty())
            return loaded.first();
    }
    return QString();
}

QFont Sized(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// FindFamily, else one line on stderr naming the missing font's package; each caller keeps
// its answer, so the line is said once.
QString FamilyOrSay(const QStringList& wanted, std::initializer_list<const char*> files,
                    const char* missing)
{
    QString f = FindFamily(wanted, files);
    if (f.isEmpty())
        std::fputs(missing, stderr);
    return f;
}

const QString& JapaneseFamily()
{
    static const QString family =
        FamilyOrSay({"IPAGothic", "IPAPGothic"},
                    {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                     "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"},
                    "vitrel: the Japanese font IPAGothic is missing (Debian package "
                    "fonts-ipafont-gothic); Japanese text may not show.\n");
    return family;
}

const QString& LatinFamily()
{
    static const QString family =
        FamilyOrSay({"DejaVu Sans"}, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                    "vitrel: the font DejaVu Sans is missing (Debian package "
                    "fonts-dejavu-core); English text shows in another font.\n");
    return family;
}

// The scripts whose interfaces have a font of their own; the Latin one serves every other
// language (Latin, Greek and Cyrillic alike).
enum class Script { Japanese, Latin, SimplifiedChinese, TraditionalChinese, Korean };

Script InterfaceScript()
{
    const std::string& code = UiLanguageCode();
    const auto is = [&](const char* language) {
        const size_t n = std::char_traits<char>::length(language);
        return code.compare(0, n, language) == 0 && (code.size() == n || code[n] == '_' || code[n] == '@');
    };
    if (code == "ja")
        return Script::Japanese;
    if (is("zh")) {
        // Taiwan, Hong Kong and Macau write the traditional characters.
        for (const char* traditional : {"zh_TW", "zh_HK", "zh_MO", "zh_Hant"})
            if (code.compare(0, std::char_traits<char>::length(traditional), traditional) == 0)
                return Script::TraditionalChinese;
        return Script::SimplifiedChinese;
    }
    if (is("ko"))
        return Script::Korean;
    return Script::Latin;
}

// The font of a Han or Hangul script: Noto Sans CJK in the region's own glyph forms, else any
// family fontconfig has for the script, else DejaVu Sans (and Qt's fallback for the rest).
QString CjkFamily(const QString& noto, QFontDatabase::WritingSystem system)
{
    QString f = FindFamily({noto}, {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"});
    if (f.isEmpty()) {
        const QStringList any = QFontDatabase::families(system);
        if (!any.isEmpty())
            f = any.first();
    }
    if (f.isEmpty()) {
        std::fprintf(stderr,
                     "vitrel: no font for %s is installed (Debian package fonts-noto-cjk); "
                     "its text shows in another font.\n",
                     QFontDatabase::writingSystemName(system).toUtf8().constData());
        f = LatinFamily();
    }
    return f;
}

const QString& InterfaceFamily()
{
    switch (InterfaceScript()) {
    case Script::Japanese: return JapaneseFamily();
    case Script::SimplifiedChinese: {
        static const QString f = CjkFamily("Noto Sans CJK SC", QFontDatabase::SimplifiedChinese);
        return f;
    }
    case Script::TraditionalChinese: {
        static const QString f = CjkFamily("Noto Sans CJK TC", QFontDatabase::TraditionalChinese);
        return f;
    }
    case Script::Korean: {
        static const QString f = CjkFamily("Noto Sans CJK KR", QFontDatabase::Korean);
        return f;
    }
    case Script::Latin: break;
    }
    return LatinFamily();
}

}  // namespace

QFont JapaneseFont(int pixelSize) { return Sized(JapaneseFamily(), pixelSize); }

QFont LatinFont(int pixelSize) { return Sized(LatinFamily(), pixelSize); }

QFont InterfaceFont(int japanesePixels, int latinPixels)
{
    // Every interface but the Japanese one shows the English layout, at its sizes.
    return UiIsJapanese() ? JapaneseFont(japanesePixels) : Sized(InterfaceFamily(), latinPixels);
}

QString InterfaceSample()
{
    switch (InterfaceScript()) {
    case Script::Japanese: return QString::fromUtf8("ゲーム(G)");
    case Script::SimplifiedChinese: return QString::fromUtf8("游戏(G)");
    case Script::TraditionalChinese: return QString::fromUtf8("遊戲(G)");
    case Script::Korean: return QString::fromUtf8("게임(G)");
    case Script::Latin: break;
    }
    return QStringLiteral("Game");
}

QFont FontOfFace(const char* face, int pixelSize)
{
    const QString name = QString::fromUtf8(face ? face : "");
    // The English templates' face: a translation into a Han or Hangul script shows in that
    // script's font, so that no character takes the Japanese font's forms.
    if (name == QLatin1String("DejaVu Sans"))
        return UiIsJapanese() ? LatinFont(pixelSize) : Sized(InterfaceFamily(), pixelSize);
    if (name == QLatin1String("IPAGothic"))
        return JapaneseFont(pixelSize);
    return Sized(name, pixelSize);
}

namespace {
std::thread fontSetup;
}  // namespace

void BeginFontSetup()
{
    // fontconfig is the one Qt loaded with itself; without it Qt finds its fonts otherwise.
    const auto init = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return;
    // The locale the application is about to set, set before: fontconfig reads the numbers in
    // its configuration by it.
    std::setlocale(LC_ALL, "");
    try {
        fontSetup = std::thread(init);
        // A program that ends before its first font still waits for it.
        std::atexit([] {
            if (fontSetup.joinable())
                fontSetup.join();
        });
    } catch (const std::system_error&) {
        // No thread to spare: the first font reads the configuration, as usual.
    }
}

void InitFonts()
{
    if (fontSetup.joinable())
        fontSetup.join();
    QApplication::setFont(InterfaceFont(12, 12));
}

}  // namespace vt
