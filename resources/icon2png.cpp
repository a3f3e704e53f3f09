// Draws the program icon VT_ICON of the resource table for the desktop's icon theme:
//
//   vt_icon2png DIR SIZE...
//
// writes DIR/hicolor/<n>x<n>/apps/vitrel.png for every size given, and
// DIR/hicolor/scalable/apps/vitrel.svg. Every pixel is whole: a size that is a multiple of
// the icon's own is the icon scaled by pixel replication; any other size draws the same five
// by five tiles with the icon's colours on a whole-pixel grid, centred on a transparent
// square. The SVG draws those tiles as rectangles.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/winapi.h"

namespace {

// The icon's tile design: five by five tiles of TILE pixels between one-pixel black joints,
// the first joint at the icon's top-left pixel.
constexpr int TILES = 5, TILE = 5, JOINT = 1;

QImage Resource(const VtIconImage& icon)
{
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; y++)
        for (int x = 0; x < icon.width; x++) {
            char c = icon.rows[y][x];
            int index = c <= '9' ? c - '0' : c - 'A' + 10;
            image.setPixel(x, y, 0xFF000000u | icon.palette[index & 15]);
        }
    return image;
}

// The colour of tile (column, row), read at its centre.
QRgb TileColour(const QImage& icon, int column, int row)
{
    int step = TILE + JOINT;
    return icon.pixel(JOINT + column * step + TILE / 2, JOINT + row * step + TILE / 2);
}

// The tile design on a whole-pixel grid of the largest tiles that fit in size pixels, with
// joints in the icon's proportion (at least one pixel).
QImage Tiles(const QImage& icon, int size)
{
    int tile = 1, joint = 1;
    for (int t = 1; t <= size; t++) {
        int j = t / TILE > 0 ? t / TILE : 1;
        while (j > 1 && TILES * t + (TILES + 1) * j > size)
            j--;
        if (TILES * t + (TILES + 1) * j > size)
            break;
        tile = t;
        joint = j;
    }
    int extent = TILES * tile + (TILES + 1) * joint;
    int origin = (size - extent) / 2;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(origin, origin, extent, extent, QColor(icon.pixel(0, 0)));
    for (int row = 0; row < TILES; row++)
        for (int column = 0; column < TILES; column++)
            p.fillRect(origin + joint + column * (tile + joint), origin + joint + row * (tile + joint),
                       tile, tile, QColor(TileColour(icon, column, row)));
    return image;
}

QImage Drawn(const QImage& icon, int size)
{
    if (size % icon.width() == 0 && icon.width() == icon.height())
        return icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return Tiles(icon, size);
}

std::string Svg(const QImage& icon)
{
    int step = TILE + JOINT;
    int extent = TILES * step + JOINT;
    auto hex = [](QRgb c) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", qRed(c), qGreen(c), qBlue(c));
        return std::string(text);
    };
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(extent) +
                      "\" height=\"" + std::to_string(extent) + "\" viewBox=\"0 0 " +
                      std::to_string(extent) + " " + std::to_string(extent) +
                      "\" shape-rendering=\"crispEdges\">\n";
    svg += "  <rect width=\"" + std::to_string(extent) + "\" height=\"" + std::to_string(extent) +
           "\" fill=\"" + hex(icon.pixel(0, 0)) + "\"/>\n";
    for (int row = 0; row < TILES; row++)
        for (int column = 0; column < TILES; column++)
            svg += "  <rect x=\"" + std::to_string(JOINT + column * step) + "\" y=\"" +
                   std::to_string(JOINT + row * step) + "\" width=\"" + std::to_string(TILE) +
                   "\" height=\"" + std::to_string(TILE) + "\" fill=\"" +
                   hex(TileColour(icon, column, row)) + "\"/>\n";
    svg += "</svg>\n";
    return svg;
}

bool Write(const QString& path, const std::string& text)
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR SIZE...\n", argv[0]);
        return 2;
    }
    const VtIconImage* found = nullptr;
    for (int i = 0; i < vtResources.count; i++) {
        const VtResource& r = vtResources.entries[i];
        if (r.type == VT_RT_ICON && std::strcmp(r.name, "VT_ICON") == 0)
            found = static_cast<const VtIconImage*>(r.data);
    }
    if (!found) {
        std::fprintf(stderr, "%s: no VT_ICON\n", argv[0]);
        return 1;
    }
    QImage icon = Resource(*found);
    QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor/";
    for (int i = 2; i < argc; i++) {
        int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[i]);
            return 2;
        }
        QString dir = root + QString("%1x%1/apps").arg(size);
        QString path = dir + "/vitrel.png";
        if (!QDir().mkpath(dir) || !Drawn(icon, size).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.toLocal8Bit().constData());
            return 1;
        }
    }
    QString dir = root + "scalable/apps";
    QString path = dir + "/vitrel.svg";
    if (!QDir().mkpath(dir) || !Write(path, Svg(icon))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
