// Drawing: DIBs into device bitmaps, block transfers onto window surfaces and what the
// window then shows.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <ostream>
#include <vector>

#include "platform/user/internal.h"
#include "tests/platform/qtenv.h"

using namespace vt::testing;

namespace {

// Draws test pictures of known colours with the Win32 drawing calls and compares the pixels that
// come out with colours worked out separately in the tests. A picture becomes DIB bytes, then a
// bitmap through CreateDIBitmap, then goes through a memory context onto a window by StretchBlt,
// and is read back as a QImage. The fixture first paints its view in one plain colour, so a pixel
// still showing that colour is one no later transfer touched. Other tests count WM_PAINT messages,
// resize windows, or check when selecting and deleting are refused.
const QRgb kPalette[16] = {qRgb(0, 0, 0),       qRgb(255, 0, 0),     qRgb(0, 255, 0),
                           qRgb(0, 0, 255),     qRgb(255, 255, 0),   qRgb(0, 255, 255),
                           qRgb(255, 0, 255),   qRgb(255, 255, 255), qRgb(128, 0, 0),
                           qRgb(0, 128, 0),     qRgb(0, 0, 128),     qRgb(128, 128, 0),
                           qRgb(0, 128, 128),   qRgb(128, 0, 128),   qRgb(128, 128, 128),
                           qRgb(10, 20, 30)};

// A picture of palette indices, rows from the top.
const std::vector<std::vector<int>> kPicture = {
    {1, 1, 1, 2, 3, 3, 7},
    {0, 4, 5, 6, 6, 6, 15},
    {8, 9, 10, 11, 12, 13, 14},
};

// One DIB format to encode the picture in. MakeDib does not check that the fields agree: BI_RLE8
// belongs with 8 bits and BI_RLE4 with 4, and a depth other than 24, 8 or 4 is packed as 1 bit per
// pixel.
struct DibCase {
    const char* name;
    int bits;
    DWORD compression;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DibCase; a failing case is then reported by its name.
void PrintTo(const DibCase& c, std::ostream* os) { *os << c.name; }

// A DIB of the picture, stored bottom-up as files hold them.
std::vector<uint8_t> MakeDib(const DibCase& c, size_t* bitsOffset)
{
    // The result is laid out as a 40-byte header, the colour table and the pixels, and bitsOffset
    // tells where the pixels start: 48 for 1 bit, 1064 for 8 bits and 40 for 24 bits, which has no
    // table.
    const int w = int(kPicture[0].size()), h = int(kPicture.size());
    const int colours = c.bits <= 8 ? (1 << c.bits) : 0;
    // Indices wrap to the table's size, so at 1 bit a 2 is stored as 0 and a 3 as 1.
    // DecodesToTheRightColoursOnScreen applies the same wrap to what it expects.
    auto index = [&](int row, int col) { return kPicture[row][col] % (colours ? colours : 16); };
    std::vector<uint8_t> out(40 + colours * 4);
    // A positive height means the rows are stored bottom-up, which is why the loop below starts at
    // the last row.
    BITMAPINFOHEADER hdr{40, w, h, 1, WORD(c.bits), c.compression, 0, 0, 0, 0, 0};
    std::vector<uint8_t> px;
    for (int row = h - 1; row >= 0; row--) {
        if (c.compression == BI_RLE8 || c.compression == BI_RLE4) {
            // Encoded runs only, without literal stretches. The top row 1 1 1 2 3 3 7 becomes the
            // pairs (3,1) (1,2) (2,3) (1,7). A run is at most the 7 pixels of a row, so its length
            // fits the count byte.
            for (int col = 0; col < w;) {
                int run = 1;
                while (col + run < w && index(row, col + run) == index(row, col))
                    run++;
                int i = index(row, col);
                px.push_back(uint8_t(run));
                // An RLE4 run alternates between the two halves of its second byte, so one colour
                // needs the index in both: 3 gives 0x33.
                px.push_back(uint8_t(c.compression == BI_RLE8 ? i : (i << 4) | i));
                col += run;
            }
            px.push_back(0);
            px.push_back(row == 0 ? 1 : 0);  // end of line; end of bitmap after the top row
            continue;
        }
        // Uncompressed rows are padded to whole groups of 4 bytes: 7 pixels take 4 bytes at 1 or 4
        // bits, 8 bytes at 8 bits and 24 bytes at 24 bits. The padding stays zero.
        std::vector<uint8_t> line(((w * c.bits + 31) / 32) * 4, 0);
        for (int col = 0; col < w; col++) {
            int i = index(row, col);
            if (c.bits == 24) {
                // Takes the unwrapped picture value, as there is no table here; the bytes go blue,
                // green, red.
                QRgb p = kPalette[kPicture[row][col]];
                line[col * 3] = uint8_t(qBlue(p));
                line[col * 3 + 1] = uint8_t(qGreen(p));
                line[col * 3 + 2] = uint8_t(qRed(p));
            } else if (c.bits == 8) {
                line[col] = uint8_t(i);
            } else if (c.bits == 4) {
                // The left pixel of a pair sits in the high half of the byte.
                line[col / 2] |= uint8_t(i << (col % 2 ? 0 : 4));
            } else {
                // The leftmost pixel is the highest bit, so column 0 goes to bit 7.
                line[col / 8] |= uint8_t(i << (7 - col % 8));
            }
        }
        px.insert(px.end(), line.begin(), line.end());
    }
    // The length of a compressed stream cannot be worked out from width and height, so the header
    // has to state it. It is known only once the rows are encoded, hence the header is copied out
    // after this.
    if (c.compression != BI_RGB)
        hdr.biSizeImage = DWORD(px.size());
    std::memcpy(out.data(), &hdr, 40);
    for (int i = 0; i < colours; i++) {
        // At 8 bits the 256 entries repeat the 16 colours; the picture uses only the first 16.
        QRgb p = kPalette[i % 16];
        RGBQUAD q{uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p)), 0};
        std::memcpy(out.data() + 40 + i * 4, &q, 4);
    }
    *bitsOffset = out.size();
    out.insert(out.end(), px.begin(), px.end());
    return out;
}

// Gives a test a shown frame with a 256 x 160 child view in it, already painted in 0x112233. Tests
// use that colour as the sign of an untouched pixel.
class GdiTest : public LayerTest {
protected:
    HWND frame = nullptr;
    // The window that Blit draws on and Shown reads; a test may point it at another window to use
    // both helpers there.
    HWND view = nullptr;

    void SetUp() override
    {
        LayerTest::SetUp();
        frame = CreateWindowExA(0, "VT_PROBE", "", 0x02CA0000, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        view = CreateWindowExA(0, "VT_PROBE_CHILD", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 256,
                               160, frame, nullptr, nullptr, nullptr);
        ShowWindow(frame, SW_SHOWNORMAL);
        // The messages of creating and showing are worked off first, then the view gets its
        // starting colour.
        Drain();
        Paint(qRgb(0x11, 0x22, 0x33));
    }

    // Fills the whole view through a bitmap, as the program draws.
    void Paint(QRgb colour)
    {
        // All pixels are alike, so the bottom-up row order does not matter here. The fourth byte
        // of each pixel stays zero.
        std::vector<uint8_t> bits(4 * 256 * 160);
        for (size_t i = 0; i < bits.size(); i += 4) {
            bits[i] = uint8_t(qBlue(colour));
            bits[i + 1] = uint8_t(qGreen(colour));
            bits[i + 2] = uint8_t(qRed(colour));
        }
        // A 32-bit BI_RGB bitmap has no colour table, so the header alone can be passed as the
        // BITMAPINFO below.
        BITMAPINFOHEADER h{40, 256, 160, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HBITMAP bmp = CreateDIBitmap(nullptr, &h, CBM_INIT, bits.data(),
                                     reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS);
        ASSERT_NE(bmp, nullptr);
        Blit(bmp, 0, 0, 256, 160, 0, 0, 256, 160);
        DeleteObject(bmp);
    }

    // Copies the source rectangle of bmp to the given rectangle of the view, scaling when the
    // sizes differ; a negative width mirrors. The bitmap stays the caller's to delete.
    void Blit(HBITMAP bmp, int x, int y, int w, int h, int sx, int sy, int sw, int sh)
    {
        HDC hdc = GetDC(view);
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, bmp);
        ASSERT_NE(old, nullptr);
        EXPECT_TRUE(StretchBlt(hdc, x, y, w, h, mem, sx, sy, sw, sh, SRCCOPY));
        // Putting the old bitmap back releases bmp. A bitmap still selected cannot be deleted, and
        // callers delete theirs right after this.
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(view, hdc);
    }

    // Format_RGB32 pixels read back with full alpha, as qRgb makes them, so the two compare
    // directly.
    QImage Shown() { return vt::ClientWidget(view)->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Runs once for each format in the list below, with new windows each time.
class DibTest : public GdiTest, public ::testing::WithParamInterface<DibCase> {};

TEST_P(DibTest, DecodesToTheRightColoursOnScreen)
{
    size_t offset = 0;
    std::vector<uint8_t> dib = MakeDib(GetParam(), &offset);
    auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    HBITMAP bmp = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, dib.data() + offset, info,
                                 DIB_RGB_COLORS);
    ASSERT_NE(bmp, nullptr);
    const int w = int(kPicture[0].size()), h = int(kPicture.size());
    Blit(bmp, 10, 20, w, h, 0, 0, w, h);
    DeleteObject(bmp);
    QImage img = Shown();
    const int colours = GetParam().bits <= 8 ? (1 << GetParam().bits) : 16;
    for (int row = 0; row < h; row++)
        for (int col = 0; col < w; col++)
            EXPECT_EQ(img.pixel(10 + col, 20 + row), kPalette[kPicture[row][col] % colours])
                << "row " << row << " col " << col;
    // The picture covers columns 10 to 16 and rows 20 to 22; the pixel just left of it and the one
    // diagonally past its last corner, (17, 23), must be untouched.
    EXPECT_EQ(img.pixel(9, 20), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(img.pixel(10 + w, 20 + h), qRgb(0x11, 0x22, 0x33));
}

INSTANTIATE_TEST_SUITE_P(Formats, DibTest,
                         ::testing::Values(DibCase{"bits1", 1, BI_RGB}, DibCase{"bits4", 4, BI_RGB},
                                           DibCase{"bits8", 8, BI_RGB},
                                           DibCase{"bits24", 24, BI_RGB},
                                           DibCase{"rle8", 8, BI_RLE8},
                                           DibCase{"rle4", 4, BI_RLE4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GdiTest, UndecodableDibGivesNoBitmap)
{
    size_t offset = 0;
    std::vector<uint8_t> dib = MakeDib({"rle8", 8, BI_RLE8}, &offset);
    // Points into the DIB's own bytes, so the changes below alter the header that CreateDIBitmap
    // reads.
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    hdr->biSizeImage = 0;  // the length of an RLE stream is unknown
    EXPECT_EQ(CreateDIBitmap(nullptr, hdr, CBM_INIT, dib.data() + offset,
                             reinterpret_cast<BITMAPINFO*>(hdr), DIB_RGB_COLORS),
              nullptr);
    hdr->biCompression = 77;
    EXPECT_EQ(CreateDIBitmap(nullptr, hdr, CBM_INIT, dib.data() + offset,
                             reinterpret_cast<BITMAPINFO*>(hdr), DIB_RGB_COLORS),
              nullptr);
}

// A 32 x 32 tile whose every pixel differs from its neighbours.
HBITMAP Tile()
{
    // A row is 32 * 3 = 96 bytes, already a multiple of 4, so no padding is needed.
    std::vector<uint8_t> bits(32 * 32 * 3);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            uint8_t* p = &bits[((31 - y) * 32 + x) * 3];  // bottom-up
            p[0] = uint8_t((x * 7 + y) & 0xFF);
            p[1] = uint8_t(y * 8);
            p[2] = uint8_t(x * 8);
        }
    BITMAPINFOHEADER h{40, 32, 32, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    return CreateDIBitmap(nullptr, &h, CBM_INIT, bits.data(), reinterpret_cast<BITMAPINFO*>(&h),
                          DIB_RGB_COLORS);
}

// The colour Tile gives column x, row y, counted from the top left. Red and green alone tell the
// position: (7, 4) is red 56, green 32, blue 53. The formula must stay in step with Tile.
QRgb TilePixel(int x, int y) { return qRgb(x * 8, y * 8, (x * 7 + y) & 0xFF); }

TEST_F(GdiTest, StretchBltCopiesAndEnlargesPixelExact)
{
    HBITMAP tile = Tile();
    ASSERT_NE(tile, nullptr);
    Blit(tile, 0, 0, 32, 32, 0, 0, 32, 32);    // 1x
    Blit(tile, 40, 0, 64, 64, 0, 0, 32, 32);   // 2x, a whole tile
    Blit(tile, 120, 0, 24, 16, 8, 4, 12, 8);   // 2x, part of a tile
    DeleteObject(tile);
    QImage img = Shown();
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(img.pixel(x, y), TilePixel(x, y)) << x << "," << y;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(img.pixel(40 + x, y), TilePixel(x / 2, y / 2)) << x << "," << y;
    // Column 3, row 5 of this part shows tile pixel (8 + 1, 4 + 2) = (9, 6).
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 24; x++)
            ASSERT_EQ(img.pixel(120 + x, y), TilePixel(8 + x / 2, 4 + y / 2)) << x << "," << y;
    const QRgb bg = qRgb(0x11, 0x22, 0x33);
    // These four points lie just outside the copies: right of the first, right of and below the
    // second (40 + 64 = 104), and right of the third (120 + 24 = 144).
    EXPECT_EQ(img.pixel(32, 0), bg);
    EXPECT_EQ(img.pixel(104, 10), bg);
    EXPECT_EQ(img.pixel(40, 64), bg);
    EXPECT_EQ(img.pixel(144, 0), bg);
}

TEST_F(GdiTest, StretchBltShrinksAndMirrorsByNearestPixel)
{
    HBITMAP tile = Tile();
    Blit(tile, 0, 0, 16, 16, 0, 0, 32, 32);     // half size: every second pixel
    Blit(tile, 50, 0, -32, 32, 0, 0, 32, 32);   // mirrored left to right
    Blit(tile, 60, 0, 48, 32, 0, 0, 32, 32);    // 1.5 times across
    DeleteObject(tile);
    QImage img = Shown();
    // The source pixel is the one under the centre of the target pixel: (x + 0.5) * 2 = 2x + 1, so
    // column 0 shows source column 1.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(img.pixel(x, y), TilePixel(2 * x + 1, 2 * y + 1)) << x << "," << y;
    // A width of -32 from 50 covers columns 18 to 49, and the tile's last column comes first.
    for (int x = 0; x < 32; x++)
        ASSERT_EQ(img.pixel(18 + x, 5), TilePixel(31 - x, 5)) << x;
    // The centre rule in whole numbers, (x + 0.5) * 32 / 48: target columns 0 to 5 show source
    // columns 0, 1, 1, 2, 3, 3.
    for (int x = 0; x < 48; x++)
        ASSERT_EQ(img.pixel(60 + x, 3), TilePixel((2 * x + 1) * 32 / 96, 3)) << x;
}

TEST_F(GdiTest, TransferIsClippedToBothSurfaces)
{
    HBITMAP tile = Tile();
    Blit(tile, 240, 150, 64, 64, 0, 0, 32, 32);  // runs off the view's corner
    Blit(tile, -10, -10, 32, 32, 0, 0, 32, 32);
    DeleteObject(tile);
    QImage img = Shown();
    // The corner pixel is 15 across and 9 down in a doubled tile, so it shows (15 / 2, 9 / 2) =
    // (7, 4). The second copy starts 10 pixels outside, so (0, 0) shows (10, 10).
    EXPECT_EQ(img.pixel(255, 159), TilePixel(7, 4));
    EXPECT_EQ(img.pixel(0, 0), TilePixel(10, 10));
    HDC hdc = GetDC(view);
    // Reading through the device context must agree with the grabbed picture; column 256 is one
    // past the surface.
    EXPECT_EQ(GetPixel(hdc, 255, 159), RGB(56, 32, (7 * 7 + 4) & 0xFF));
    EXPECT_EQ(GetPixel(hdc, 256, 0), CLR_INVALID);
    ReleaseDC(view, hdc);
}

// An enlargement clipped by the surface at any column, inside an enlarged pixel or at an odd
// width: each pixel shown is the source pixel it covers.
TEST_F(GdiTest, ClippedEnlargementsShowEachPixelFromTheSourcePixelItCovers)
{
    constexpr int kWide = 160;  // every column its own colour
    std::vector<uint8_t> bits(4 * kWide * 2);
    for (size_t i = 0; i < bits.size(); i += 4) {
        bits[i] = 0x80;
        bits[i + 1] = 0x40;
        // Red holds the source column, so a shown pixel names the column it came from. Both rows
        // are the same, so their order does not matter.
        bits[i + 2] = uint8_t(i / 4 % kWide);
    }
    BITMAPINFOHEADER h{40, kWide, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP wide = CreateDIBitmap(nullptr, &h, CBM_INIT, bits.data(),
                                  reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS);
    ASSERT_NE(wide, nullptr);
    const struct {
        int x, w, sw;
    } cases[] = {
        {241, 64, 32},     // cut on the right to an odd width
        {-9, 64, 32},      // cut on the left inside a pixel
        {-9, 320, 160},    // cut on both sides to an even width starting inside a pixel
        {-10, 320, 160},   // cut on both sides at pixels' edges
        {-7, 480, 160},    // three times, cut inside pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.w << "/" << c.sw);
        // Wipes the previous case, whose pixels could otherwise pass for this one's.
        Paint(qRgb(0x11, 0x22, 0x33));
        Blit(wide, c.x, 0, c.w, 4, 0, 0, c.sw, 2);
        QImage img = Shown();
        const int k = c.w / c.sw;
        // Only the part inside the view is checked. For -9 at twice the size, screen column 0 is
        // the second half of source column 9 / 2 = 4, and column 1 begins source column 5.
        for (int x = std::max(c.x, 0); x < std::min(c.x + c.w, 256); x++)
            ASSERT_EQ(img.pixel(x, 0), qRgb((x - c.x) / k, 0x40, 0x80)) << x;
    }
    DeleteObject(wide);
}

TEST_F(GdiTest, DrawingOutsidePaintReachesTheScreenAfterOneLoopTurn)
{
    QWindow* window = vt::WindowWidget(frame)->windowHandle();
    ASSERT_NE(window, nullptr);
    // Reads from the screen rather than from the widget as Shown does, since a grab of the widget
    // would not tell whether the pixels had reached the display.
    auto screenPixel = [&](int x, int y) {
        QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        QPoint at = vt::ClientWidget(view)->mapTo(vt::WindowWidget(frame), QPoint(x, y));
        return shot.pixel(at);
    };
    // A display server maps the window in its own time.
    ASSERT_TRUE(PumpUntil([&] { return screenPixel(5, 5) == qRgb(0x11, 0x22, 0x33); }));
    HBITMAP tile = Tile();
    Blit(tile, 0, 0, 32, 32, 0, 0, 32, 32);
    DeleteObject(tile);
    MSG m;
    // Nothing waits or retries from here on, so this single turn has to bring the drawing out.
    vt::PeekNext(&m);  // one turn of the loop
    QCoreApplication::processEvents();
    EXPECT_EQ(screenPixel(5, 5), TilePixel(5, 5));
}

TEST_F(GdiTest, InvalidateRectBringsOnePaint)
{
    Drain();
    // Drops the paints logged while the windows were set up, so that the counts below start from
    // zero.
    Log().clear();
    RECT part{10, 20, 30, 40};
    RECT painted{};
    onMessage = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        // BeginPaint hands over the invalid rectangle and marks it valid; without it the window
        // would still need painting and WM_PAINT would come again.
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        EndPaint(h, &ps);
        return true;
    };
    InvalidateRect(view, &part, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return Count(WM_PAINT, view) > 0; }));
    EXPECT_EQ(std::memcmp(&painted, &part, sizeof part), 0);
    // The condition never holds, so this pumps for its whole time limit and gives a second,
    // unwanted WM_PAINT the chance to arrive.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(Count(WM_PAINT, view), 1);
}

TEST_F(GdiTest, FirstShowPaintsEveryWindow)
{
    HWND top = CreateWindowExA(0, "VT_PROBE", "", 0x02CA0000, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    HWND child = CreateWindowExA(0, "VT_PROBE_CHILD", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50,
                                 50, top, nullptr, nullptr, nullptr);
    Drain();
    // The child has WS_VISIBLE, but its parent is not shown yet, so it is not visible either.
    EXPECT_EQ(Count(WM_PAINT, top) + Count(WM_PAINT, child), 0);  // hidden: nothing to paint
    ShowWindow(top, SW_SHOWNORMAL);
    UpdateWindow(top);
    EXPECT_EQ(Count(WM_PAINT, top), 1);  // UpdateWindow paints at once
    ASSERT_TRUE(PumpUntil([&] { return Count(WM_PAINT, child) > 0; }));
}

// A window's surface is made when something first draws on it: until then, whatever sizes the
// window passed through, it shows its class background all over, and the first drawing gets a
// surface of the size the window has then.
TEST_F(GdiTest, AWindowNothingDrewOnShowsItsBackgroundAndIsDrawnAtItsLastSize)
{
    HWND top = CreateWindowExA(0, "VT_PROBE", "", 0x02CA0000, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    HWND child = CreateWindowExA(0, "VT_PROBE_CHILD", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 40,
                                 30, top, nullptr, nullptr, nullptr);
    MoveWindow(top, 0, 0, 640, 480, TRUE);
    MoveWindow(top, 0, 0, 360, 260, TRUE);
    MoveWindow(child, 0, 0, 120, 90, TRUE);
    ShowWindow(top, SW_SHOWNORMAL);
    UpdateWindow(top);
    Drain();
    RECT client;
    GetClientRect(top, &client);
    QImage shown = vt::ClientWidget(top)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(client.right, client.bottom));
    for (int y = 0; y < shown.height(); y++)
        for (int x = 0; x < shown.width(); x++)
            if (!QRect(0, 0, 120, 90).contains(x, y)) {
                ASSERT_EQ(shown.pixel(x, y), qRgb(0xFF, 0xFF, 0xFF)) << x << "," << y;
            }

    // The child's first drawing covers it whole: its surface is 120 x 90, not 40 x 30.
    view = child;
    HBITMAP tile = Tile();
    Blit(tile, 0, 0, 120, 90, 0, 0, 32, 32);
    DeleteObject(tile);
    shown = Shown();
    ASSERT_EQ(shown.size(), QSize(120, 90));
    // By the centre rule, column 119 of 120 shows 239 * 32 / 240 = 31 and column 60 shows 121 * 32
    // / 240 = 16. A surface left at 40 x 30 could not give these.
    EXPECT_EQ(shown.pixel(119, 89), TilePixel(31, 31));
    EXPECT_EQ(shown.pixel(60, 45), TilePixel(16, 16));
    DestroyWindow(top);
}

// What was drawn stays through a resize as far as the window stays that large; the rest shows
// the class background (black for a class without a brush).
TEST_F(GdiTest, AResizeKeepsWhatWasDrawnWhereTheWindowStaysThatLarge)
{
    const QRgb drawn = qRgb(0x11, 0x22, 0x33), none = qRgb(0, 0, 0);
    const struct {
        const char* name;
        std::vector<QSize> sizes;
        // The area common to the starting 256 x 160 and every size passed through: shrinking to
        // 100 x 50 loses the rest for good, even when the window grows again.
        QRect kept;
    } cases[] = {
        {"larger", {{300, 200}}, {0, 0, 256, 160}},
        {"smaller, then larger again", {{100, 50}, {300, 200}}, {0, 0, 100, 50}},
        {"narrower and taller", {{64, 200}}, {0, 0, 64, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to full size and fully painted, so that a case does not inherit what the one before
        // it cut off.
        MoveWindow(view, 0, 0, 256, 160, TRUE);
        Paint(drawn);
        for (const QSize& size : c.sizes)
            MoveWindow(view, 0, 0, size.width(), size.height(), TRUE);
        Drain();
        const QImage shown = Shown();
        ASSERT_EQ(shown.size(), c.sizes.back());
        // Checks every third pixel; around a kept width of 100 that takes columns 99 and 102, one
        // on each side of the edge.
        for (int y = 0; y < shown.height(); y += 3)
            for (int x = 0; x < shown.width(); x += 3)
                ASSERT_EQ(shown.pixel(x, y), c.kept.contains(x, y) ? drawn : none) << x << "," << y;
    }
}

TEST_F(GdiTest, BitmapsAndContextsKeepTheirRules)
{
    HBITMAP tile = Tile();
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    // SelectObject answers the bitmap it replaced, here the one the context was made with, and
    // null when it refuses.
    HGDIOBJ stock = SelectObject(a, tile);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(b, tile), nullptr);  // one context at a time
    EXPECT_FALSE(DeleteObject(tile));           // still selected
    // Selecting the first bitmap again releases the tile, and only then can it be deleted, once.
    EXPECT_EQ(SelectObject(a, stock), tile);
    EXPECT_TRUE(DeleteObject(tile));
    EXPECT_FALSE(DeleteObject(tile));
    EXPECT_FALSE(StretchBlt(a, 0, 0, 1, 1, b, 0, 0, 1, 1, 0x00EE0086));  // only SRCCOPY
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_FALSE(DeleteDC(a));
}

}  // namespace
