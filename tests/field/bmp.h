// Bitmap files for the tests: a pattern whose eighteen tiles are each one solid colour, in
// several bit depths and compressions, and the means to make its headers lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winapi.h"

namespace fieldtest {

// The solid colour of tile column col (0..8) of tile row row (0 upper, 1 lower), 0xRRGGBB.
uint32_t TileColour(int col, int row);

struct BmpFile {
    std::vector<uint8_t> bytes;
    // Field access by file offset, little-endian.
    uint32_t Get32(size_t offset) const;
    void Set32(size_t offset, uint32_t value);
    void Set16(size_t offset, uint16_t value);
};

// File offsets of the fields the tests change.
constexpr size_t OFF_FILE_SIZE = 2;
constexpr size_t OFF_DATA = 10;
constexpr size_t OFF_HEADER_SIZE = 14;
constexpr size_t OFF_WIDTH = 18;
constexpr size_t OFF_HEIGHT = 22;
constexpr size_t OFF_BIT_COUNT = 28;
constexpr size_t OFF_COMPRESSION = 30;
constexpr size_t OFF_SIZE_IMAGE = 34;
constexpr size_t OFF_CLR_USED = 46;

// A pattern of width x height pixels in bits per pixel (1, 4, 8, 24; 1 bit holds only
// tile parity: even tiles black, odd tiles white; 4 bits shows tiles 16 and 17 in the colours
// of tiles 0 and 1), optionally RLE8 (8 bits only).
// Rows outside the 64 of the pattern repeat its colours.
BmpFile MakePattern(int bits, bool rle8 = false, int width = 288, int height = 64);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fieldtest
