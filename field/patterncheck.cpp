#include <cstring>

#include "field/pattern.h"

namespace {
constexpr size_t FILE_HEADER_SIZE = sizeof(BITMAPFILEHEADER);
constexpr size_t INFO_HEADER_SIZE = sizeof(BITMAPINFOHEADER);
}  // namespace

bool PatternDataFits(BYTE* buffer, size_t bytesRead, size_t dataOffset)
{
    if (bytesRead < INFO_HEADER_SIZE)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, buffer, sizeof h);
    if (h.biSize < INFO_HEADER_SIZE || h.biSize > bytesRead)
        return false;

    // Colour table (or the three bitfield masks a plain info header is followed by).
    uint64_t table = 0;
    if (h.biBitCount <= 8)
        table = uint64_t(h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) * sizeof(RGBQUAD);
    else if (h.biCompression == BI_BITFIELDS && h.biSize < 52)
        table = 3 * sizeof(DWORD);
    else
        table = uint64_t(h.biClrUsed) * sizeof(RGBQUAD);
    const uint64_t infoSize = h.biSize + table;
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
        const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
        return stride * rows <= remain;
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
