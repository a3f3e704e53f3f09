// The layer's Japanese font: IPAGothic from fontconfig, else from the packaged file.
#include <QApplication>
#include <QFontDatabase>
#include <cstdio>

#include "platform/layer.h"

namespace vt {

QFont JapaneseFont(int pixelSize)
{
    static const QString family = [] {
        const QStringList wanted = {"IPAGothic", "IPAPGothic"};
        for (const QString& f : wanted)
            if (QFontDatabase::families().contains(f))
                return f;
        // fontconfig may not know it yet: load the packaged file itself.
        const char* files[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                               "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
        for (const char* file : files) {
            int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                return QFontDatabase::applicationFontFamilies(id).first();
        }
        std::fprintf(stderr,
                     "vitrel: the Japanese font IPAGothic is missing (Debian package "
                     "fonts-ipafont-gothic); Japanese text may not show.\n");
        return QString();
    }();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void InitFonts() { QApplication::setFont(JapaneseFont()); }

}  // namespace vt
