/*
 * Builds a BMP in memory and saves it, computing the pixels from their position so that a test can
 * work out which colour to expect. MakePattern finishes the colour table and pixel data first,
 * because the headers in front state their sizes. Set32 and Set16 can then alter fields before
 * WriteFile stores the bytes.
 */
#include "tests/field/bmp.h"

#include <cstdio>
#include <cstring>

namespace fieldtest {

// Tiles count row by row from 0 to 17, and over that range each channel fits in a byte: tile 17
// gives red 237, green 53, blue 155. Red rises with the number, so no two tiles share a colour.
uint32_t TileColour(int col, int row)
{
    const int tile = row * 9 + col;
    const uint32_t r = 16 + tile * 13;
    const uint32_t g = 240 - tile * 11;
    const uint32_t b = (40 + tile * 67) % 256;
    return r << 16 | g << 8 | b;
}

// memcpy, since fields such as the one at offset 2 are not aligned to four bytes. The caller keeps
// offset + 4 within the vector.
uint32_t BmpFile::Get32(size_t offset) const
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
void BmpFile::Set32(size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
void BmpFile::Set16(size_t offset, uint16_t value) { std::memcpy(bytes.data() + offset, &value, 2); }

namespace {
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
// Tile index (0..17) under pixel (x, y), y from the top.
int TileAt(int x, int y) { return ((y / 32) % 2) * 9 + (x / 32) % 9; }
}  // namespace

BmpFile MakePattern(int bits, bool rle8, int width, int height)
{
    const int rows = height < 0 ? -height : height;
    const bool topDown = height < 0;
    std::vector<uint8_t> table;
    // Indexed depths get 2^bits entries, stored blue, green, red, zero. At 8 bits, entries 18 to
    // 255 stay black.
    if (bits <= 8) {
        const int entries = 1 << bits;
        for (int i = 0; i < entries; i++) {
            uint32_t c = 0;
            if (bits == 1)
                c = i ? 0xFFFFFF : 0x000000;
            else if (i < 18)
                c = TileColour(i % 9, i / 9);
            table.push_back(static_cast<uint8_t>(c));
            table.push_back(static_cast<uint8_t>(c >> 8));
            table.push_back(static_cast<uint8_t>(c >> 16));
            table.push_back(0);
        }
    }
    std::vector<uint8_t> pixels;
    // Rows are padded to whole four-byte units: 5 pixels of 24 bits are 120 bits, so (120 + 31) /
    // 32 = 4 units, 16 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    for (int s = 0; s < rows; s++) {
        const int y = topDown ? s : rows - 1 - s;  // picture row stored at storage row s
        if (rle8) {
            for (int x = 0; x < width; x += 32) {
                // Runs start on tile edges, so each holds one colour: width 40 gives runs of 32
                // and 8.
                const int run = width - x < 32 ? width - x : 32;
                pixels.push_back(static_cast<uint8_t>(run));
                pixels.push_back(static_cast<uint8_t>(TileAt(x, y)));
            }
            // A 0, 0 pair ends the row; the 0, 1 pair after the loop ends the bitmap.
            pixels.push_back(0);
            pixels.push_back(0);
            continue;
        }
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < width; x++) {
            const int tile = TileAt(x, y);
            switch (bits) {
            case 1:
                if (tile % 2)
                    line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case 4: {
                const int index = tile % 16;  // tiles 16 and 17 share entries 0 and 1
                line[x / 2] |= static_cast<uint8_t>((x % 2) ? index : index << 4);
                break;
            }
            case 8: line[x] = static_cast<uint8_t>(tile); break;
            default: {
                const uint32_t c = TileColour(tile % 9, tile / 9);
                line[x * 3] = static_cast<uint8_t>(c);
                line[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
                line[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
            }
            }
        }
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    if (rle8) {
        pixels.push_back(0);
        pixels.push_back(1);
    }
    // File header, info header, then table: 14 + 40 + 1024 = 1078 at 8 bits.
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(table.size());
    BmpFile f;
    auto& v = f.bytes;
    v.push_back('B');
    v.push_back('M');
    Put32(v, offset + static_cast<uint32_t>(pixels.size()));
    Put32(v, 0);
    Put32(v, offset);
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(width));
    // A negative height is stored in two's complement, which tells a reader the rows run top-down.
    Put32(v, static_cast<uint32_t>(height));
    Put16(v, 1);
    Put16(v, static_cast<uint16_t>(bits));
    Put32(v, rle8 ? BI_RLE8 : BI_RGB);
    Put32(v, static_cast<uint32_t>(pixels.size()));
    Put32(v, 2835);
    Put32(v, 2835);
    Put32(v, 0);
    Put32(v, 0);
    v.insert(v.end(), table.begin(), table.end());
    v.insert(v.end(), pixels.begin(), pixels.end());
    return f;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace fieldtest
