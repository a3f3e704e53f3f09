// Device contexts on window surfaces and memory bitmaps, device bitmaps from DIBs, and the
// block transfers between them. Every surface is 32-bit RGB, so a transfer is a copy of
// whole pixels.
#include <QImage>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"

namespace vt {
namespace {

// Device contexts are made and dropped for every tile drawn, so their memory is kept for
// reuse instead of freed: every context ever made stays in `made` (a handle is checked
// against it), and a context is live while its flag says so.
struct DcPool {
    std::unordered_set<HDC> made;
    std::vector<VtDC*> spare;
    HDC recent[2] = {nullptr, nullptr};  // the contexts looked up last, to spare the hash
};
DcPool& Pool()
{
    static DcPool pool;
    return pool;
}

std::unordered_set<HGDIOBJ>& LiveObjects()
{
    static std::unordered_set<HGDIOBJ> s;
    return s;
}

// What a fresh memory context holds: a one-pixel bitmap, as on the platform.
VtGdiObject* StockBitmap()
{
    static VtGdiObject* stock = [] {
        auto* o = new VtGdiObject;
        o->stock = true;
        o->image = QImage(1, 1, QImage::Format_RGB32);
        o->image.fill(qRgb(0, 0, 0));
        return o;
    }();
    return stock;
}

bool IsSlot(HDC hdc)
{
    DcPool& pool = Pool();
    if (hdc == pool.recent[0] || hdc == pool.recent[1])
        return true;
    if (!pool.made.count(hdc))
        return false;
    pool.recent[1] = pool.recent[0];
    pool.recent[0] = hdc;
    return true;
}

VtDC* Dc(HDC hdc) { return hdc && IsSlot(hdc) && hdc->live ? hdc : nullptr; }

HDC NewDC(VtDC::Kind kind, HWND hwnd)
{
    DcPool& pool = Pool();
    VtDC* dc;
    if (!pool.spare.empty()) {
        dc = pool.spare.back();
        pool.spare.pop_back();
        *dc = VtDC{};
    } else {
        dc = new VtDC;
        pool.made.insert(dc);
    }
    dc->kind = kind;
    dc->hwnd = hwnd;
    dc->live = true;
    if (kind == VtDC::Memory) {
        dc->bitmap = StockBitmap();
        dc->bitmap->selected++;
    }
    return dc;
}

void FreeDC(VtDC* dc)
{
    if (dc->bitmap)
        dc->bitmap->selected--;
    *dc = VtDC{};
    Pool().spare.push_back(dc);
}

// Reusable column map: no allocation per transfer once it has grown.
std::vector<int>& ColumnMap()
{
    static std::vector<int> map;
    return map;
}

// Every pixel twice: the enlarged display's tiles.
void Double(const QRgb* in, QRgb* out, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(v, v));
    }
#endif
    for (; i < count; i++)
        out[2 * i] = out[2 * i + 1] = in[i];
}

// A transfer's rectangles with the mirroring taken out of their extents: every extent
// positive, flipX / flipY telling which way the source is read.
struct Transfer {
    int x, y, w, h;      // destination
    int sx, sy, sw, sh;  // source
    bool flipX, flipY;
};

// A negative extent starts at the other end: the span [origin + extent, origin).
void MakePositive(int& origin, int& extent)
{
    if (extent < 0) {
        origin += extent;
        extent = -extent;
    }
}

// Negative extents mirror, as on the platform.
Transfer Normalise(int x, int y, int w, int h, int sx, int sy, int sw, int sh)
{
    Transfer t{x, y, w, h, sx, sy, sw, sh, (w < 0) != (sw < 0), (h < 0) != (sh < 0)};
    MakePositive(t.x, t.w);
    MakePositive(t.y, t.h);
    MakePositive(t.sx, t.sw);
    MakePositive(t.sy, t.sh);
    return t;
}

// Nearest source pixel of each destination pixel, by its centre: source index of
// destination d is floor((2d + 1) * sn / (2 dn)), stepped without dividing. An enlargement
// by k thus repeats every source pixel k times.
struct Stepper {
    int64_t i, rem, step, denom;
    Stepper(int64_t d, int64_t dn, int64_t sn)
        : i(((2 * d + 1) * sn) / (2 * dn)), rem(((2 * d + 1) * sn) % (2 * dn)), step(2 * sn),
          denom(2 * dn)
    {
    }
    void Next()
    {
        rem += step;
        while (rem >= denom) {
            rem -= denom;
            i++;
        }
    }
};

// Which source column each of the n destination columns from x0 reads. A whole
// enlargement by k (1 included) of columns all inside the source needs no map: each source
// pixel from `first` on becomes k destination pixels. Otherwise map[i] is the column of
// destination x0 + i, -1 outside the source.
struct Columns {
    int k = 0;
    int first = 0;
    const std::vector<int>* map = nullptr;
};

Columns MapColumns(const Transfer& t, int x0, int n, int fromW)
{
    Columns c;
    if (!t.flipX && t.w % t.sw == 0) {
        const int64_t k = t.w / t.sw, offset = int64_t(x0) - t.x;
        const int64_t first = t.sx + offset / k, last = t.sx + (offset + n - 1) / k;
        if (offset % k == 0 && n % k == 0 && first >= 0 && last < fromW) {
            c.k = static_cast<int>(k);
            c.first = static_cast<int>(first);
            return c;
        }
    }
    std::vector<int>& cols = ColumnMap();
    cols.resize(static_cast<size_t>(n));
    Stepper st(x0 - t.x, t.w, t.sw);
    for (int i = 0; i < n; i++, st.Next()) {
        int64_t col = t.sx + (t.flipX ? t.sw - 1 - st.i : st.i);
        cols[i] = (col < 0 || col >= fromW) ? -1 : static_cast<int>(col);
    }
    c.map = &cols;
    return c;
}

// One destination row of n pixels from the source row in.
void CopyRow(const QRgb* in, QRgb* out, int n, const Columns& c)
{
    if (c.k == 1) {
        std::memcpy(out, in + c.first, static_cast<size_t>(n) * 4);
    } else if (c.k == 2) {
        Double(in + c.first, out, n / 2);
    } else if (c.k > 2) {
        const QRgb* p = in + c.first;
        for (int i = 0; i < n / c.k; i++)
            std::fill_n(out + i * c.k, c.k, p[i]);
    } else {
        const std::vector<int>& cols = *c.map;
        for (int i = 0; i < n; i++)
            if (cols[i] >= 0)
                out[i] = in[cols[i]];
    }
}

// Asks for the destination's cache lines a few rows ahead: the rows of one transfer lie a
// whole surface width apart, a stride the hardware does not foresee.
void PrefetchRow(const QRgb* row, int n)
{
    const char* p = reinterpret_cast<const char*>(row);
    for (int b = 0; b < n * 4; b += 64)
        __builtin_prefetch(p + b, 1, 3);
}

constexpr int kPrefetchRows = 3;

}  // namespace

QImage* Target(HDC hdc, HWND* window)
{
    if (window)
        *window = nullptr;
    VtDC* dc = Dc(hdc);
    if (!dc)
        return nullptr;
    if (dc->kind == VtDC::Memory)
        return dc->bitmap ? &dc->bitmap->image : nullptr;
    QImage* surface = WindowSurface(dc->hwnd);
    if (!surface)
        return nullptr;
    if (window)
        *window = dc->hwnd;
    return surface;
}

namespace {
// The bitmap looked up last (a tile's pattern is selected again and again).
HGDIOBJ recentObject = nullptr;
}  // namespace

bool IsGdiObject(HGDIOBJ obj)
{
    if (obj && obj == recentObject)
        return true;
    if (!obj || !LiveObjects().count(obj))
        return false;
    recentObject = obj;
    return true;
}

}  // namespace vt

HDC GetDC(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    return vt::NewDC(hwnd ? VtDC::Window : VtDC::Screen, hwnd);
}

int ReleaseDC(HWND, HDC hdc)
{
    VtDC* dc = vt::Dc(hdc);
    if (!dc || dc->kind == VtDC::Memory)
        return 0;
    vt::FreeDC(dc);
    return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    QRect r;
    bool erase = false;
    if (!ps || !vt::TakeInvalid(hwnd, &r, &erase))
        return nullptr;
    std::memset(ps, 0, sizeof *ps);
    HDC hdc = vt::NewDC(VtDC::Window, hwnd);
    ps->hdc = hdc;
    ps->rcPaint = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    ps->fErase = erase ? TRUE : FALSE;
    if (erase && SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0))
        ps->fErase = FALSE;
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    if (VtDC* dc = vt::Dc(ps->hdc))
        vt::FreeDC(dc);
    return TRUE;
}

HDC CreateCompatibleDC(HDC) { return vt::NewDC(VtDC::Memory, nullptr); }

BOOL DeleteDC(HDC hdc)
{
    VtDC* dc = vt::Dc(hdc);
    if (!dc || dc->kind != VtDC::Memory)
        return FALSE;
    vt::FreeDC(dc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    VtDC* dc = vt::Dc(hdc);
    if (!dc || dc->kind != VtDC::Memory)
        return nullptr;
    bool stock = obj == vt::StockBitmap();
    if (!stock && !vt::IsGdiObject(obj))
        return nullptr;
    // A bitmap is in one memory context at a time.
    if (!stock && obj->selected > 0 && dc->bitmap != obj)
        return nullptr;
    VtGdiObject* old = dc->bitmap;
    if (old)
        old->selected--;
    dc->bitmap = obj;
    obj->selected++;
    return old;
}

BOOL DeleteObject(HGDIOBJ obj)
{
    if (!vt::IsGdiObject(obj) || obj->selected > 0)
        return FALSE;
    vt::LiveObjects().erase(obj);
    if (vt::recentObject == obj)
        vt::recentObject = nullptr;
    delete obj;
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop)
{
    if (rop != SRCCOPY)
        return FALSE;
    HWND window = nullptr;
    QImage* to = vt::Target(dest, &window);
    QImage* from = vt::Target(src, nullptr);
    if (!to || !from || w == 0 || h == 0 || sw == 0 || sh == 0)
        return FALSE;
    const vt::Transfer t = vt::Normalise(x, y, w, h, sx, sy, sw, sh);
    const int x0 = std::max(t.x, 0), x1 = std::min<long long>(int64_t(t.x) + t.w, to->width());
    const int y0 = std::max(t.y, 0), y1 = std::min<long long>(int64_t(t.y) + t.h, to->height());
    if (x0 >= x1 || y0 >= y1)
        return TRUE;

    const int n = x1 - x0;
    const vt::Columns cols = vt::MapColumns(t, x0, n, from->width());
    const int fromH = from->height();
    const ptrdiff_t stride = to->bytesPerLine() / 4;
    QRgb* base = reinterpret_cast<QRgb*>(to->bits());
    const QRgb* srcBase = reinterpret_cast<const QRgb*>(from->constBits());
    const ptrdiff_t srcStride = from->bytesPerLine() / 4;
    int64_t lastRow = -1;
    const QRgb* lastOut = nullptr;
    vt::Stepper rs(y0 - t.y, t.h, t.sh);
    for (int dy = y0; dy < y1; dy++, rs.Next()) {
        int64_t s = t.sy + (t.flipY ? t.sh - 1 - rs.i : rs.i);
        if (s < 0 || s >= fromH)
            continue;  // outside the source: the destination keeps its pixels
        QRgb* out = base + static_cast<ptrdiff_t>(dy) * stride + x0;
        if (dy + vt::kPrefetchRows < y1)
            vt::PrefetchRow(out + vt::kPrefetchRows * stride, n);
        if (s == lastRow && lastOut)
            std::memcpy(out, lastOut, static_cast<size_t>(n) * 4);  // a repeated row
        else
            vt::CopyRow(srcBase + static_cast<ptrdiff_t>(s) * srcStride, out, n, cols);
        lastRow = s;
        lastOut = out;
    }
    if (window)
        vt::SurfaceChanged(window, QRect(x0, y0, n, y1 - y0));
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
{
    return StretchBlt(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (!header || usage != DIB_RGB_COLORS)
        return nullptr;
    QImage image;
    if (init & CBM_INIT) {
        if (!bits || !info)
            return nullptr;
        // The program has checked that the data cover what the header describes.
        size_t headerBytes = header->biSize, infoHeaderBytes = info->bmiHeader.biSize;
        size_t infoBytes = 0, bitsBytes = 0;
        if (!vt::DibDescribedSizes(info, infoHeaderBytes, &infoBytes, &bitsBytes))
            return nullptr;
        // An RLE stream of unstated length has no bound to read within.
        if ((header->biCompression == BI_RLE8 || header->biCompression == BI_RLE4) &&
            bitsBytes == 0)
            return nullptr;
        vt::DibImage dib;
        if (!vt::DecodeDib(header, headerBytes, info, infoBytes, bits, bitsBytes, &dib))
            return nullptr;
        image = QImage(dib.width, dib.height, QImage::Format_RGB32);
        if (image.isNull())
            return nullptr;
        for (int row = 0; row < dib.height; row++)
            std::memcpy(image.scanLine(row), dib.pixels.data() + size_t(row) * dib.width,
                        size_t(dib.width) * 4);
    } else {
        int64_t width = header->biWidth, height = header->biHeight < 0 ? -int64_t(header->biHeight)
                                                                       : header->biHeight;
        if (width <= 0 || height <= 0 || width * height > vt::kDibMaxPixels)
            return nullptr;
        image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        if (image.isNull())
            return nullptr;
        image.fill(qRgb(0, 0, 0));
    }
    auto* obj = new VtGdiObject;
    obj->image = std::move(image);
    vt::LiveObjects().insert(obj);
    return obj;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    QImage* img = vt::Target(hdc, nullptr);
    if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height())
        return CLR_INVALID;
    QRgb p = reinterpret_cast<const QRgb*>(img->constScanLine(y))[x];
    return RGB(qRed(p), qGreen(p), qBlue(p));
}
