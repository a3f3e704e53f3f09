/*
 * Decodes a device-independent bitmap held in memory into rows of opaque 32-bit pixels, top row
 * first. DecodeDib reads two headers: the first gives the picture's size and format, the second
 * tells where the colour table and masks lie. It settles all sizes against the byte counts it was
 * given before it touches the output, then sends either an RLE stream or plain rows through a
 * Canvas, which flips and clips. DibDescribedSizes serves callers that hold only pointers, working
 * out from a header how many bytes the info block and the pixels should take. No state is kept
 * between calls.
 */
#include "platform/gdi/dib.h"

#include <cstring>

namespace vt {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
// Size of the plain info header. Later header versions extend it, so the fields read here have the
// same offsets in all of them.
constexpr size_t kInfoHeaderSize = 40;
// Full alpha over black: also the colour of pixels an RLE stream never draws and of indices beyond
// the colour table.
constexpr uint32_t kOpaque = 0xFF000000u;

// Little-endian reads; the data may sit at any address.
uint32_t U32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Header {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    uint32_t clrUsed;
};

// On success 40 <= h->size <= bytes. ReadColourTable and ReadMasks rely on this when they subtract
// hi.size from infoBytes without a check of their own.
bool ReadHeader(const uint8_t* p, size_t bytes, Header* h)
{
    if (p == nullptr || bytes < kInfoHeaderSize)
        return false;
    h->size = U32(p);
    if (h->size < kInfoHeaderSize || h->size > bytes)
        return false;
    h->width = static_cast<int32_t>(U32(p + 4));
    h->height = static_cast<int32_t>(U32(p + 8));
    h->bitCount = U16(p + 14);
    h->compression = U32(p + 16);
    h->sizeImage = U32(p + 20);
    h->clrUsed = U32(p + 32);
    return true;
}

// One channel of a bitfield mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    // Number of zero bits below the mask.
    int shift = 0;
    // Largest value the channel can hold once shifted down; 0 for an empty mask.
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        // An empty mask has no set bit to stop the loop below. Its max stays 0 and Get returns 0.
        if (m == 0)
            return;
        while (((m >> shift) & 1u) == 0)
            shift++;
        // For the mask 0x03E0, shift is 5 and max is 31.
        max = m >> shift;
    }
    uint32_t Get(uint32_t v) const
    {
        if (max == 0)
            return 0;
        // The value never exceeds max, so the result stays within 255. The product is taken in 64
        // bits because a wide mask times 255 would overflow 32. With max 31, a value of 16 gives
        // 16 * 255 / 31 = 131.
        const uint64_t value = (v & mask) >> shift;
        return static_cast<uint32_t>(value * 255u / max);
    }
};

// Writes pixels into a DibImage it does not own. The image's width, height and pixel array must be
// set before the first Put.
class Canvas {
public:
    Canvas(DibImage* out, bool bottomUp) : out_(out), bottomUp_(bottomUp) {}
    // Row y counted in storage order (from the bottom for a bottom-up DIB).
    void Put(int64_t x, int64_t y, uint32_t argb)
    {
        // RLE runs and deltas can lead past the edges; such pixels are dropped here, so the
        // decoders need no check of their own.
        if (x < 0 || y < 0 || x >= out_->width || y >= out_->height)
            return;
        // In a bottom-up picture 10 rows high, stored row 0 lands in row 9.
        const int64_t row = bottomUp_ ? out_->height - 1 - y : y;
        out_->pixels[static_cast<size_t>(row * out_->width + x)] = argb;
    }

private:
    DibImage* out_;
    bool bottomUp_;
};

// Reads the stream as byte pairs: a count above zero repeats a value, a zero count introduces an
// escape. A stream that ends early is not an error: what was drawn stays, the rest keeps the fill
// DecodeDib gave it, and the result is true.
bool DecodeRle(const uint8_t* p, size_t bytes, bool four, const uint32_t* table,
               uint32_t tableSize, Canvas& canvas, int64_t height)
{
    auto colour = [&](uint32_t index) { return index < tableSize ? table[index] : kOpaque; };
    const uint8_t* end = p + bytes;
    int64_t x = 0;
    int64_t y = 0;
    while (end - p >= 2 && y < height) {
        const uint32_t count = p[0];
        const uint32_t value = p[1];
        p += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; i++, x++) {
                // In RLE4 the two halves of the value alternate, high one first: count 5 with
                // value 0x12 draws 1, 2, 1, 2, 1.
                const uint32_t index = four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value;
                canvas.Put(x, y, colour(index));
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            y++;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (end - p < 2)
                break;
            // The pixels jumped over are not written and keep the background.
            x += p[0];
            y += p[1];
            p += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const size_t dataBytes = four ? (value + 1) / 2 : value;
            // Five RLE4 pixels take 3 data bytes and occupy 4 in the stream.
            const size_t padded = (dataBytes + 1) & ~size_t(1);
            const size_t avail = static_cast<size_t>(end - p);
            for (uint32_t i = 0; i < value; i++, x++) {
                const size_t byte = four ? i / 2 : i;
                // A run cut off by the end of the stream still draws the pixels whose bytes are
                // there.
                if (byte >= avail)
                    break;
                const uint32_t index = four ? ((i & 1) ? (p[byte] & 0x0F) : (p[byte] >> 4)) : p[byte];
                canvas.Put(x, y, colour(index));
            }
            // Checked before the step, so p never moves beyond end.
            if (padded > avail)
                break;
            p += padded;
        }
    }
    return true;
}

}  // namespace

// Bytes per stored row, rounded up to a multiple of four: 3 pixels of 24 bits are 72 bits, (72 +
// 31) / 32 = 3 words, 12 bytes. The result 0 marks a width or bit count out of range.
uint64_t DibStride(int64_t width, int bitCount)
{
    if (width <= 0 || width > INT32_MAX || bitCount <= 0 || bitCount > 32)
        return 0;
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32) * 4;
}

// Only the header is read; the sizes are what it claims, not what is known to be there. The
// outputs are written only on success.
bool DibDescribedSizes(const void* headerPtr, size_t headerBytes, size_t* infoBytes,
                       size_t* bitsBytes)
{
    Header h{};
    if (!ReadHeader(static_cast<const uint8_t*>(headerPtr), headerBytes, &h))
        return false;
    uint64_t table;
    // A clrUsed of 0 stands for the full table, 256 entries or 1024 bytes at 8 bits. Bitfield
    // masks take 12 bytes after a header too short to contain them.
    if (h.bitCount <= 8)
        table = uint64_t(h.clrUsed ? h.clrUsed : (1u << h.bitCount)) * 4;
    else if (h.compression == kBiBitfields && h.size < 52)
        table = 12;
    else
        table = uint64_t(h.clrUsed) * 4;
    uint64_t pixels;
    switch (h.compression) {
    case kBiRgb:
    case kBiBitfields: {
        // Widened before the negation, as the lowest 32-bit value has no positive counterpart.
        const int64_t rows = h.height < 0 ? -int64_t(h.height) : int64_t(h.height);
        pixels = DibStride(h.width, h.bitCount) * static_cast<uint64_t>(rows);
        break;
    }
    case kBiRle8:
    // Compressed length does not follow from the dimensions, so the header's own figure is passed
    // on. It may be 0 for unstated, which CreateDIBitmap refuses.
    case kBiRle4: pixels = h.sizeImage; break;
    default: return false;
    }
    const uint64_t info = h.size + table;
    if (info > SIZE_MAX || pixels > SIZE_MAX)
        return false;
    *infoBytes = static_cast<size_t>(info);
    *bitsBytes = static_cast<size_t>(pixels);
    return true;
}

namespace {

// The picture's size from the header: false for an empty one, or one beyond kDibMaxPixels.
bool ReadSize(const Header& h, int64_t* width, int64_t* height, bool* bottomUp)
{
    // The lowest height is refused here because it could not be negated as a 32-bit value.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return false;
    *bottomUp = h.height > 0;
    *width = h.width;
    *height = *bottomUp ? h.height : -int64_t(h.height);
    return *width * *height <= kDibMaxPixels;
}

// Whether the decoder knows this bit count with this compression (RLE only bottom-up).
bool KnownFormat(uint16_t bpp, uint32_t comp, bool bottomUp)
{
    switch (comp) {
    case kBiRgb: return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    case kBiRle8: return bpp == 8 && bottomUp;
    case kBiRle4: return bpp == 4 && bottomUp;
    case kBiBitfields: return bpp == 16 || bpp == 32;
    default: return false;
    }
}

// The colour table of a DIB of up to 8 bits, after the info header (hi.size bytes), as
// opaque pixels: clrUsed entries, or all 2^bits when it is 0 or more. False when infoBytes
// do not cover it.
bool ReadColourTable(const Header& h, const Header& hi, const uint8_t* info, size_t infoBytes,
                     uint32_t table[256], uint32_t* tableSize)
{
    *tableSize = 0;
    if (h.bitCount > 8)
        return true;
    const size_t tableOffset = hi.size;
    const uint32_t full = 1u << h.bitCount;
    // At most 256 entries, so the caller's array is large enough.
    const uint32_t size = (h.clrUsed == 0 || h.clrUsed > full) ? full : h.clrUsed;
    if (static_cast<uint64_t>(size) * 4 > infoBytes - tableOffset)
        return false;
    for (uint32_t i = 0; i < size; i++) {
        const uint8_t* q = info + tableOffset + i * 4;
        // Entries are stored blue, green, red, then a fourth byte that is ignored.
        table[i] = kOpaque | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }
    *tableSize = size;
    return true;
}

// The red, green and blue masks: a bitfield DIB's own (in a version 2 or later header, or
// after a plain one), else the fixed 5-5-5 of 16 bits or 8-8-8 of 32. False when a plain
// header's masks are not inside infoBytes.
bool ReadMasks(const Header& h, const Header& hi, const uint8_t* info, size_t infoBytes,
               uint32_t masks[3])
{
    if (h.compression == kBiBitfields) {
        const uint8_t* q;
        // The compression comes from the first header, but the masks are located by the second:
        // from 52 bytes on it holds them itself at offset 40.
        if (hi.size >= 52) {
            q = info + 40;
        } else {
            if (infoBytes - hi.size < 12)
                return false;
            q = info + hi.size;
        }
        masks[0] = U32(q);
        masks[1] = U32(q + 4);
        masks[2] = U32(q + 8);
    } else if (h.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        // Also set for 24 bits and below, where RowPixel does not use them.
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    return true;
}

// One pixel x of an uncompressed row.
uint32_t RowPixel(const uint8_t* row, int64_t x, uint16_t bpp, const uint32_t* table,
                  uint32_t tableSize, const Channel& red, const Channel& green,
                  const Channel& blue)
{
    switch (bpp) {
    case 1: {
        // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
        const uint32_t index = (row[x / 8] >> (7 - x % 8)) & 1u;
        return index < tableSize ? table[index] : kOpaque;
    }
    case 4: {
        const uint32_t index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
        return index < tableSize ? table[index] : kOpaque;
    }
    case 8: {
        const uint32_t index = row[x];
        return index < tableSize ? table[index] : kOpaque;
    }
    case 24: {
        const uint8_t* q = row + x * 3;
        return kOpaque | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }
    default: {
        const uint32_t v = bpp == 16 ? U16(row + x * 2) : U32(row + x * 4);
        return kOpaque | red.Get(v) << 16 | green.Get(v) << 8 | blue.Get(v);
    }
    }
}

// The rows of an uncompressed (BI_RGB or BI_BITFIELDS) DIB, stride bytes each.
void DecodeRows(const uint8_t* bits, uint64_t stride, int64_t width, int64_t height,
                uint16_t bpp, const uint32_t* table, uint32_t tableSize, const uint32_t masks[3],
                Canvas& canvas)
{
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int64_t y = 0; y < height; y++) {
        // Rows are taken in storage order; Canvas does the flipping. DecodeDib has already checked
        // that bits hold stride * height bytes.
        const uint8_t* row = bits + static_cast<size_t>(stride) * static_cast<size_t>(y);
        for (int64_t x = 0; x < width; x++)
            canvas.Put(x, y, RowPixel(row, x, bpp, table, tableSize, red, green, blue));
    }
}

}  // namespace

// When this returns false, out has not been changed.
bool DecodeDib(const void* headerPtr, size_t headerBytes, const void* infoPtr, size_t infoBytes,
               const void* bitsPtr, size_t bitsBytes, DibImage* out)
{
    if (out == nullptr)
        return false;
    Header h{};
    if (!ReadHeader(static_cast<const uint8_t*>(headerPtr), headerBytes, &h))
        return false;
    const auto* info = static_cast<const uint8_t*>(infoPtr);
    Header hi{};
    if (!ReadHeader(info, infoBytes, &hi))
        return false;
    const auto* bits = static_cast<const uint8_t*>(bitsPtr);
    // Null with a length of 0 passes: an uncompressed picture then fails the size test below,
    // while an RLE one comes out black.
    if (bits == nullptr && bitsBytes > 0)
        return false;

    int64_t width = 0, height = 0;
    bool bottomUp = false;
    if (!ReadSize(h, &width, &height, &bottomUp) ||
        !KnownFormat(h.bitCount, h.compression, bottomUp))
        return false;
    // Entries from tableSize on stay uninitialised, so each lookup compares its index with
    // tableSize first.
    uint32_t table[256];
    uint32_t tableSize = 0;
    uint32_t masks[3];
    if (!ReadColourTable(h, hi, info, infoBytes, table, &tableSize) ||
        !ReadMasks(h, hi, info, infoBytes, masks))
        return false;

    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    const uint64_t stride = DibStride(width, h.bitCount);
    // RLE is exempt because its length is unrelated to the stride; DecodeRle checks its bounds as
    // it reads.
    if (!rle && (stride == 0 || stride * static_cast<uint64_t>(height) > bitsBytes))
        return false;

    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    // RLE streams may skip pixels, so the whole picture starts as opaque black.
    out->pixels.assign(static_cast<size_t>(width * height), kOpaque);
    Canvas canvas(out, bottomUp);
    if (rle) {
        size_t streamBytes = bitsBytes;
        // The smaller of the two lengths counts: sizeImage can shorten the stream but never extend
        // it past bitsBytes.
        if (h.sizeImage != 0 && h.sizeImage < streamBytes)
            streamBytes = h.sizeImage;
        return DecodeRle(bits, streamBytes, h.compression == kBiRle4, table, tableSize, canvas,
                         height);
    }
    DecodeRows(bits, stride, width, height, h.bitCount, table, tableSize, masks, canvas);
    return true;
}

}  // namespace vt
