// The layer's fonts: IPAGothic for Japanese and DejaVu Sans for English, each from
// fontconfig, else from the packaged file.
#include <dlfcn.h>

#include <QApplication>
#include <QFontDatabase>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/layer.h"

namespace vt {

namespace {

// The first of the families fontconfig knows, else the family of the first packaged file
// that loads; a missing font is said once, naming its package.
QString FindFamily(const QStringList& wanted, std::initializer_list<const char*> files,
                   const char* missing)
{
    for (const QString& f : wanted)
        if (QFontDatabase::families().contains(f))
            return f;
    // fontconfig may not know it yet: load the packaged file itself.
    for (const char* file : files) {
        int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            return QFontDatabase::applicationFontFamilies(id).first();
    }
    std::fputs(missing, stderr);
    return QString();
}

QFont Sized(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace

QFont JapaneseFont(int pixelSize)
{
    static const QString family =
        FindFamily({"IPAGothic", "IPAPGothic"},
                   {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"},
                   "vitrel: the Japanese font IPAGothic is missing (Debian package "
                   "fonts-ipafont-gothic); Japanese text may not show.\n");
    return Sized(family, pixelSize);
}

QFont LatinFont(int pixelSize)
{
    static const QString family =
        FindFamily({"DejaVu Sans"}, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                   "vitrel: the font DejaVu Sans is missing (Debian package "
                   "fonts-dejavu-core); English text shows in another font.\n");
    return Sized(family, pixelSize);
}

QFont InterfaceFont(int japanesePixels, int latinPixels)
{
    return UiIsJapanese() ? JapaneseFont(japanesePixels) : LatinFont(latinPixels);
}

QFont FontOfFace(const char* face, int pixelSize)
{
    const QString name = QString::fromUtf8(face ? face : "");
    if (name == QLatin1String("DejaVu Sans"))
        return LatinFont(pixelSize);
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
