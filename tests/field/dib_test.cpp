// The DIB decoder on its own: the formats the pattern loader's own tests do not reach
// (16 and 32 bits, bitfields, top-down rows, short colour tables, RLE escapes), and the
// DIBs it must refuse rather than read past a bound.
#include "platform/gdi/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& v, size_t at, uint32_t x)
{
    if (v.size() < at + 4)
        v.resize(at + 4);
    std::memcpy(v.data() + at, &x, 4);
}

// A BITMAPINFOHEADER of headerSize bytes (40, or 108 for a version 4 header).
Bytes Header(int32_t w, int32_t h, uint16_t bits, uint32_t comp, uint32_t clrUsed = 0,
             uint32_t headerSize = 40, uint32_t sizeImage = 0)
{
    Bytes v(headerSize, 0);
    Put32(v, 0, headerSize);
    Put32(v, 4, static_cast<uint32_t>(w));
    Put32(v, 8, static_cast<uint32_t>(h));
    v[12] = 1;
    v[14] = static_cast<uint8_t>(bits);
    Put32(v, 16, comp);
    Put32(v, 20, sizeImage);
    Put32(v, 32, clrUsed);
    return v;
}

void Append(Bytes& v, std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words) {
        const size_t at = v.size();
        Put32(v, at, w);
    }
}

struct Decoded {
    bool ok;
    vt::DibImage image;
    uint32_t At(int x, int y) const { return image.pixels[y * image.width + x] & 0xFFFFFF; }
};

Decoded Decode(const Bytes& info, const Bytes& bits)
{
    Decoded d;
    d.ok = vt::DecodeDib(info.data(), info.size(), info.data(), info.size(), bits.data(),
                         bits.size(), &d.image);
    return d;
}

TEST(DibDecoder, SixteenBitsFiveFiveFive)
{
    // One row of four pixels: red, green, blue, white; rows are 8 bytes.
    Bytes bits = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
    Decoded d = Decode(Header(4, 1, 16, 0), bits);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.At(0, 0), 0xFF0000u);
    EXPECT_EQ(d.At(1, 0), 0x00FF00u);
    EXPECT_EQ(d.At(2, 0), 0x0000FFu);
    EXPECT_EQ(d.At(3, 0), 0xFFFFFFu);
    EXPECT_EQ(d.image.pixels[0] >> 24, 0xFFu);  // opaque
}

TEST(DibDecoder, BitfieldMasksFollowAPlainHeader)
{
    Bytes info = Header(3, 1, 16, 3);
    Append(info, {0xF800, 0x07E0, 0x001F});  // 5-6-5
    Bytes bits = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0};
    Decoded d = Decode(info, bits);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.At(0, 0), 0xFF0000u);
    EXPECT_EQ(d.At(1, 0), 0x00FF00u);
    EXPECT_EQ(d.At(2, 0), 0x0000FFu);
    info.resize(info.size() - 1);  // the masks cut short
    EXPECT_FALSE(Decode(info, bits).ok);
}

TEST(DibDecoder, VersionFourHeaderCarriesItsMasks)
{
    Bytes info = Header(1, 1, 32, 3, 0, 108);
    Put32(info, 40, 0x000000FF);  // red in the low byte
    Put32(info, 44, 0x0000FF00);
    Put32(info, 48, 0x00FF0000);
    Bytes bits = {0x11, 0x22, 0x33, 0x00};
    Decoded d = Decode(info, bits);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.At(0, 0), 0x112233u);
}

TEST(DibDecoder, ThirtyTwoBitsAndTopDownRows)
{
    // Two rows: stored first is the bottom one, unless the height is negative.
    Bytes bits = {0x01, 0x02, 0x03, 0xAA, 0x04, 0x05, 0x06, 0xBB};
    Decoded up = Decode(Header(1, 2, 32, 0), bits);
    ASSERT_TRUE(up.ok);
    EXPECT_EQ(up.At(0, 0), 0x060504u);
    EXPECT_EQ(up.At(0, 1), 0x030201u);
    EXPECT_EQ(up.image.pixels[0] >> 24, 0xFFu);  // the fourth byte is no alpha
    Decoded down = Decode(Header(1, -2, 32, 0), bits);
    ASSERT_TRUE(down.ok);
    EXPECT_EQ(down.image.height, 2);
    EXPECT_EQ(down.At(0, 0), 0x030201u);
}

TEST(DibDecoder, ShortColourTableAndIndicesBeyondIt)
{
    Bytes info = Header(3, 1, 8, 0, 2);
    Append(info, {0x00112233, 0x00445566});
    Bytes bits = {0, 1, 7, 0};
    Decoded d = Decode(info, bits);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.At(0, 0), 0x112233u);
    EXPECT_EQ(d.At(1, 0), 0x445566u);
    EXPECT_EQ(d.At(2, 0), 0x000000u);  // no entry 7: black
    info.resize(info.size() - 1);
    EXPECT_FALSE(Decode(info, bits).ok);  // the table runs past its bound
}

Bytes Palette(int n)
{
    Bytes v;
    for (int i = 0; i < n; i++) {
        const size_t at = v.size();
        Put32(v, at, 0x010101u * static_cast<uint32_t>(i + 1));  // entry i is grey i + 1
    }
    return v;
}

// A table that claims more entries than the bits can index: the first 2^bits are the table.
TEST(DibDecoder, ATableLongerThanTheBitsCanIndexIsReadToItsLastIndex)
{
    const struct {
        uint16_t bits;
        Bytes row;  // index 0, then the last index
    } cases[] = {{1, {0x40, 0, 0, 0}}, {4, {0x0F, 0, 0, 0}}, {8, {0x00, 0xFF, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        Bytes info = Header(2, 1, c.bits, 0, 300);
        const Bytes table = Palette(300);
        info.insert(info.end(), table.begin(), table.end());
        Decoded d = Decode(info, c.row);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.At(0, 0), 0x010101u);
        EXPECT_EQ(d.At(1, 0), (0x010101u << c.bits) & 0xFFFFFF);  // entry 2^bits - 1
    }
}

TEST(DibDecoder, Rle8Escapes)
{
    Bytes info = Header(6, 3, 8, 1, 16);
    Bytes table = Palette(16);
    info.insert(info.end(), table.begin(), table.end());
    const Bytes stream = {
        9, 2,              // bottom row: a run longer than the row is cut at its end
        0, 0,              // end of line
        0, 3, 4, 5, 6, 0,  // absolute run of 3, padded to an even length
        0, 2, 2, 1,        // delta: two right, one up (into the top row)
        1, 7,              // one pixel at x = 5 of the top row
        0, 1,              // end of bitmap
        1, 9,              // never read
    };
    Decoded d = Decode(info, stream);
    ASSERT_TRUE(d.ok);
    auto grey = [](int i) { return 0x010101u * static_cast<uint32_t>(i + 1); };
    for (int x = 0; x < 6; x++)
        EXPECT_EQ(d.At(x, 2), grey(2)) << x;  // the bottom row, shown last
    EXPECT_EQ(d.At(0, 1), grey(4));
    EXPECT_EQ(d.At(1, 1), grey(5));
    EXPECT_EQ(d.At(2, 1), grey(6));
    EXPECT_EQ(d.At(3, 1), 0u);  // left out by the delta
    EXPECT_EQ(d.At(5, 0), grey(7));
    EXPECT_EQ(d.At(0, 0), 0u);
}

TEST(DibDecoder, Rle4RunsAlternateNibbles)
{
    Bytes info = Header(7, 1, 4, 2);
    Bytes table = Palette(16);
    info.insert(info.end(), table.begin(), table.end());
    const Bytes stream = {3, 0x12, 0, 3, 0x34, 0x50, 0, 1};  // run 1,2,1; absolute 3,4,5
    Decoded d = Decode(info, stream);
    ASSERT_TRUE(d.ok);
    const int want[] = {1, 2, 1, 3, 4, 5, -1};
    for (int x = 0; x < 7; x++)
        EXPECT_EQ(d.At(x, 0), want[x] < 0 ? 0u : 0x010101u * uint32_t(want[x] + 1)) << x;
}

// A stream that ends in the middle of a run or an escape stops there: the rest stays black.
TEST(DibDecoder, RleStreamCutShortStops)
{
    Bytes info = Header(4, 1, 8, 1, 4);
    Bytes table = Palette(4);
    info.insert(info.end(), table.begin(), table.end());
    for (const Bytes& stream : {Bytes{2, 1, 0}, Bytes{2, 1, 0, 4, 3}, Bytes{2, 1, 0, 2, 1}}) {
        Decoded d = Decode(info, stream);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.At(1, 0), 0x020202u);
        EXPECT_EQ(d.At(3, 0), 0u);
    }
    // The stated size bounds the stream even when more bytes follow.
    Bytes sized = Header(4, 1, 8, 1, 4, 40, 2);
    sized.insert(sized.end(), table.begin(), table.end());
    Decoded d = Decode(sized, Bytes{2, 1, 2, 3});
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.At(2, 0), 0u);
    // And the bytes given bound it when the stated size is larger.
    Bytes large = Header(4, 1, 8, 1, 4, 40, 4);
    large.insert(large.end(), table.begin(), table.end());
    const Bytes stream = {2, 1, 2, 3};
    Decoded e;
    e.ok = vt::DecodeDib(large.data(), large.size(), large.data(), large.size(), stream.data(), 2,
                         &e.image);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.At(1, 0), 0x020202u);
    EXPECT_EQ(e.At(2, 0), 0u);
}

// An RLE4 absolute run of 5 or 9 pixels: its last byte holds one pixel, and two bytes pad
// the run to 16 bits, not one.
TEST(DibDecoder, Rle4OddAbsoluteRunsKeepTheirLastByte)
{
    Bytes info = Header(12, 1, 4, 2);
    Bytes table = Palette(16);
    info.insert(info.end(), table.begin(), table.end());
    for (int count : {5, 9}) {
        SCOPED_TRACE(count);
        Bytes stream = {0, static_cast<uint8_t>(count), 0x12, 0x34, 0x56, 0x78, 0x90, 0};
        stream.resize(2 + (count + 3) / 4 * 2);
        stream.insert(stream.end(), {2, 0xAA, 0, 1});  // then two pixels of 10, the end
        Decoded d = Decode(info, stream);
        ASSERT_TRUE(d.ok);
        for (int x = 0; x < count + 2; x++)
            EXPECT_EQ(d.At(x, 0), 0x010101u * uint32_t((x < count ? x + 1 : 10) + 1)) << x;
    }
}

Bytes Cut(Bytes v, size_t n)
{
    v.resize(n);
    return v;
}

TEST(DibDecoder, RefusesWhatItCannotDecodeWithinItsBounds)
{
    Bytes rows(12 * 2, 0);  // 24 bits, 4 wide, 2 high
    const struct {
        const char* what;
        Bytes info;
        size_t bits;
    } cases[] = {
        {"rows one byte short", Header(4, 2, 24, 0), rows.size() - 1},
        {"header under 40 bytes", Cut(Header(4, 2, 24, 0), 39), rows.size()},
        {"header size beyond its bound", Header(4, 2, 24, 0, 0, 40), 0},
        {"width 0", Header(0, 2, 24, 0), rows.size()},
        {"negative width", Header(-4, 2, 24, 0), rows.size()},
        {"height 0", Header(4, 0, 24, 0), rows.size()},
        {"2 bits", Header(4, 2, 2, 0), rows.size()},
        {"24 bits with bitfields", Header(4, 2, 24, 3), rows.size()},
        {"RLE8 of 4 bits", Header(4, 2, 4, 1), rows.size()},
        {"top-down RLE", Header(4, -2, 8, 1), rows.size()},
        {"JPEG", Header(4, 2, 24, 4), rows.size()},
        {"more pixels than allowed", Header(1 << 13, (1 << 11) + 1, 8, 1), rows.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes info = c.info;
        if (std::string(c.what) == "header size beyond its bound")
            Put32(info, 0, 41);
        else if (info.size() >= 40 && (info[14] <= 8))
            info.resize(info.size() + 4 * 256, 0);  // a whole colour table
        vt::DibImage image;
        EXPECT_FALSE(vt::DecodeDib(info.data(), info.size(), info.data(), info.size(), rows.data(),
                                   c.bits, &image));
    }
}

TEST(DibDecoder, DescribedSizesFollowTheHeader)
{
    size_t info = 0, bits = 0;
    const Bytes h24 = Header(288, 64, 24, 0);
    ASSERT_TRUE(vt::DibDescribedSizes(h24.data(), h24.size(), &info, &bits));
    EXPECT_EQ(info, 40u);
    EXPECT_EQ(bits, 288u * 3 * 64);
    const Bytes h4 = Header(5, -3, 4, 0, 3);
    ASSERT_TRUE(vt::DibDescribedSizes(h4.data(), h4.size(), &info, &bits));
    EXPECT_EQ(info, 40u + 3 * 4);
    EXPECT_EQ(bits, 4u * 3);  // 5 pixels of 4 bits padded to 4 bytes, 3 rows
    const Bytes h1 = Header(33, 1, 1, 0);
    ASSERT_TRUE(vt::DibDescribedSizes(h1.data(), h1.size(), &info, &bits));
    EXPECT_EQ(info, 40u + 2 * 4);
    EXPECT_EQ(bits, 8u);
    const Bytes fields = Header(2, 2, 16, 3);
    ASSERT_TRUE(vt::DibDescribedSizes(fields.data(), fields.size(), &info, &bits));
    EXPECT_EQ(info, 52u);
    const Bytes rle = Header(8, 8, 8, 1, 0, 40, 77);
    ASSERT_TRUE(vt::DibDescribedSizes(rle.data(), rle.size(), &info, &bits));
    EXPECT_EQ(info, 40u + 256 * 4);
    EXPECT_EQ(bits, 77u);
    const Bytes png = Header(8, 8, 0, 5);
    EXPECT_FALSE(vt::DibDescribedSizes(png.data(), png.size(), &info, &bits));
}

}  // namespace
