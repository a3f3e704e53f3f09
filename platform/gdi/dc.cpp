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

std::unordered_set<HDC>& LiveDCs()
{
    static std::unordered_set<HDC> s;
    return s;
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

VtDC* Dc(HDC hdc) { return hdc && LiveDCs().count(hdc) ? hdc : nullptr; }

HDC NewDC(VtDC::Kind kind, HWND hwnd)
{
    auto* dc = new VtDC;
    dc->kind = kind;
    dc->hwnd = hwnd;
    if (kind == VtDC::Memory) {
        dc->bitmap = StockBitmap();
        dc->bitmap->selected++;
    }
    LiveDCs().insert(dc);
    return dc;
}

void FreeDC(VtDC* dc)
{
    if (dc->bitmap)
        dc->bitmap->selected--;
    LiveDCs().erase(dc);
    delete dc;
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

bool IsGdiObject(HGDIOBJ obj) { return obj && LiveObjects().count(obj); }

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
    // Negative extents mirror, as on the platform.
    bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    const int x0 = std::max(x, 0), x1 = std::min<long long>(int64_t(x) + w, to->width());
    const int y0 = std::max(y, 0), y1 = std::min<long long>(int64_t(y) + h, to->height());
    if (x0 >= x1 || y0 >= y1)
        return TRUE;

    const int fromW = from->width(), fromH = from->height();
    const int n = x1 - x0;
    // Nearest source pixel of each destination pixel, by its centre: source index of
    // destination d is floor((2d + 1) * sn / (2 dn)), stepped without dividing. An
    // enlargement by k thus repeats every source pixel k times.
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
    std::vector<int>& cols = vt::ColumnMap();
    cols.resize(static_cast<size_t>(n));
    bool inside = true;
    {
        Stepper st(x0 - x, w, sw);
        for (int i = 0; i < n; i++, st.Next()) {
            int64_t c = sx + (flipX ? sw - 1 - st.i : st.i);
            cols[i] = (c < 0 || c >= fromW) ? -1 : static_cast<int>(c);
            inside = inside && cols[i] >= 0;
        }
    }
    // A whole enlargement by k (1 included) of pixels all inside the source: each source
    // pixel becomes k destination pixels.
    int k = 0;
    if (inside && !flipX && w % sw == 0 && (x0 - x) % (w / sw) == 0 && n % (w / sw) == 0)
        k = w / sw;
    const ptrdiff_t stride = to->bytesPerLine() / 4;
    QRgb* base = reinterpret_cast<QRgb*>(to->bits());
    const QRgb* srcBase = reinterpret_cast<const QRgb*>(from->constBits());
    const ptrdiff_t srcStride = from->bytesPerLine() / 4;
    int64_t lastRow = -1;
    const QRgb* lastOut = nullptr;
    Stepper rs(y0 - y, h, sh);
    for (int dy = y0; dy < y1; dy++, rs.Next()) {
        int64_t s = sy + (flipY ? sh - 1 - rs.i : rs.i);
        if (s < 0 || s >= fromH)
            continue;  // outside the source: the destination keeps its pixels
        QRgb* out = base + static_cast<ptrdiff_t>(dy) * stride + x0;
        if (s == lastRow && lastOut) {
            std::memcpy(out, lastOut, static_cast<size_t>(n) * 4);  // a repeated row
        } else {
            const QRgb* in = srcBase + static_cast<ptrdiff_t>(s) * srcStride;
            if (k == 1) {
                std::memcpy(out, in + cols[0], static_cast<size_t>(n) * 4);
            } else if (k == 2) {
                vt::Double(in + cols[0], out, n / 2);
            } else if (k > 2) {
                const QRgb* p = in + cols[0];
                for (int i = 0; i < n / k; i++)
                    std::fill_n(out + i * k, k, p[i]);
            } else {
                for (int i = 0; i < n; i++)
                    if (cols[i] >= 0)
                        out[i] = in[cols[i]];
            }
        }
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
