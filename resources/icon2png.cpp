// Writes the program icon VT_ICON of the resource table as a PNG file, for the desktop.
#include <QImage>
#include <cstdio>
#include <cstring>

#include "platform/winapi.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    for (int i = 0; i < vtResources.count; i++) {
        const VtResource& r = vtResources.entries[i];
        if (r.type != VT_RT_ICON || strcmp(r.name, "VT_ICON") != 0)
            continue;
        const auto* icon = static_cast<const VtIconImage*>(r.data);
        QImage image(icon->width, icon->height, QImage::Format_RGB32);
        for (int y = 0; y < icon->height; y++)
            for (int x = 0; x < icon->width; x++) {
                char c = icon->rows[y][x];
                int index = c <= '9' ? c - '0' : c - 'A' + 10;
                image.setPixel(x, y, 0xFF000000u | icon->palette[index & 15]);
            }
        if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            return 1;
        }
        return 0;
    }
    fprintf(stderr, "%s: no VT_ICON\n", argv[0]);
    return 1;
}
