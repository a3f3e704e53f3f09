// The DIB decoder behind CreateDIBitmap: a BITMAPINFOHEADER device-independent bitmap of
// 1, 4, 8, 16, 24 or 32 bits (BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS) into top-down
// 0xAARRGGBB pixels. Plain C++, no Qt, so that it can be fuzzed on its own.
//
// Every input comes with its byte bound, and the decoder never reads past one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

struct DibImage {
    int width = 0;
    int height = 0;                // rows, always positive
    std::vector<uint32_t> pixels;  // width * height, row 0 at the top, 0xAARRGGBB
};

// The largest picture the decoder makes, in pixels (it refuses anything bigger).
constexpr int64_t kDibMaxPixels = int64_t(1) << 24;

// header: the BITMAPINFOHEADER, headerBytes readable there.
// info: the BITMAPINFO (header again, then the colour table or the three bitfield masks),
//       infoBytes readable there; often the same address as header.
// bits: the pixel data, bitsBytes readable there. For RLE data the stream ends at
//       biSizeImage when that is smaller.
// Returns false for anything it cannot decode: a header smaller than 40 bytes, a width or
// height of 0, a bit count or compression it does not know, a colour table or pixel rows
// that the bounds do not cover, an RLE top-down bitmap, a picture beyond kDibMaxPixels.
// Pixels an RLE stream leaves out (by a delta, an early end of line or bitmap, or data that
// runs out) are opaque black; indices beyond the colour table are opaque black.
bool DecodeDib(const void* header, size_t headerBytes, const void* info, size_t infoBytes,
               const void* bits, size_t bitsBytes, DibImage* out);

// What a header says its DIB occupies, for a caller that holds no bounds of its own (the
// program has checked them): infoBytes = biSize plus the colour table (biClrUsed entries, or
// 2^bits for up to 8 bits) or the three masks a 40-byte header is followed by; bitsBytes =
// the padded rows, or biSizeImage for RLE data (0 when unstated). False for a header of
// fewer than 40 bytes or a compression it does not know.
bool DibDescribedSizes(const void* header, size_t headerBytes, size_t* infoBytes,
                       size_t* bitsBytes);

// Bytes of one stored row of an uncompressed DIB: width * bitCount bits, padded to 4 bytes.
// 0 when the width or the bit count is out of range.
uint64_t DibStride(int64_t width, int bitCount);

}  // namespace vt
