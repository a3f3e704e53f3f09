#include <cstdint>
#include <cstring>

#include "field/pattern.h"

namespace {
constexpr size_t FILE_HEADER_SIZE = sizeof(BITMAPFILEHEADER);
constexpr size_t INFO_HEADER_SIZE = sizeof(BITMAPINFOHEADER);

// The colour table (or the three bitfield masks a plain info header is followed by).
uint64_t TableBytes(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount <= 8)
        return uint64_t(h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) * sizeof(RGBQUAD);
    if (h.biCompression == BI_BITFIELDS && h.biSize < 52)
        return 3 * sizeof(DWORD);
    return uint64_t(h.biClrUsed) * sizeof(RGBQUAD);
}

uint64_t Rows(const BITMAPINFOHEADER& h)
{
    return h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
}
}  // namespace

size_t PatternBytesWanted(const BYTE* info, size_t infoBytes, size_t dataOffset)
{
    if (infoBytes < INFO_HEADER_SIZE)
        return INFO_HEADER_SIZE;
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    const uint64_t header = h.biSize > INFO_HEADER_SIZE ? h.biSize : INFO_HEADER_SIZE;
    const uint64_t infoSize = header + TableBytes(h);
    if (dataOffset < FILE_HEADER_SIZE + infoSize)
        return static_cast<size_t>(infoSize);
    const uint64_t start = dataOffset - FILE_HEADER_SIZE;
    uint64_t pixels = 0;
    switch (h.biCompression) {
    case BI_RGB:
    case BI_BITFIELDS:
        if (h.biWidth > 0 && h.biBitCount <= 32)
            pixels = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4 * Rows(h);
        break;
    case BI_RLE8:
    case BI_RLE4:
        // Without a stated size: as much as the longest plain encoding takes, a run of one
        // pixel (two bytes) for every pixel, an end of line for every row and the end.
        if (h.biSizeImage != 0)
            pixels = h.biSizeImage;
        else if (h.biWidth > 0)
            pixels = 2 * uint64_t(h.biWidth) * Rows(h) + 2 * Rows(h) + 2;
        break;
    default: break;
    }
    const uint64_t end = start + pixels;
    const uint64_t wanted = end > infoSize ? end : infoSize;
    return wanted < SIZE_MAX ? static_cast<size_t>(wanted) : SIZE_MAX;
}

bool PatternDataFits(BYTE* buffer, size_t bytesRead, size_t dataOffset)
{
    if (bytesRead < INFO_HEADER_SIZE)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, buffer, sizeof h);
    if (h.biSize < INFO_HEADER_SIZE || h.biSize > bytesRead)
        return false;

    const uint64_t infoSize = h.biSize + TableBytes(h);
    if (infoSize > bytesRead)
        return false;

    // The pixel data starts after the colour table and lies within the bytes read.
    if (dataOffset < FILE_HEADER_SIZE + infoSize)
        return false;
    const uint64_t start = dataOffset - FILE_HEADER_SIZE;
    if (start > bytesRead)
        return false;
    const uint64_t remain = bytesRead - start;

    switch (h.biCompression) {
    case BI_RGB:
    case BI_BITFIELDS: {
        if (h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount == 0 || h.biBitCount > 32)
            return false;
        const uint64_t stride = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
        return stride * Rows(h) <= remain;
    }
    case BI_RLE8:
    case BI_RLE4:
        if (h.biSizeImage == 0) {
            h.biSizeImage = static_cast<DWORD>(remain);
            std::memcpy(buffer, &h, sizeof h);
            return remain > 0;
        }
        return h.biSizeImage <= remain;
    default: return false;
    }
}
