#include "field/pattern.h"

#include <cstdlib>
#include <cstring>

#include "field/render.h"
#include "state/appstate.h"

namespace {

constexpr size_t FILE_HEADER_SIZE = sizeof(BITMAPFILEHEADER);
constexpr size_t INFO_HEADER_SIZE = sizeof(BITMAPINFOHEADER);

void LoadMessage(LPCSTR text)
{
    MessageBoxA(app.hFrameWnd, text, app.appTitle, MB_OK | MB_ICONEXCLAMATION);
}

// The pattern buffer: the local heap in the 16-bit build (one block under 64 KB).
struct PatternBuffer {
#ifdef VT_BUILD16
    HLOCAL handle = 0;
#endif
    BYTE* data = nullptr;

    bool Allocate(DWORD bytes)
    {
#ifdef VT_BUILD16
        if (bytes >= 0x10000)
            return false;
        handle = LocalAlloc(LHND, static_cast<UINT>(bytes));
        if (handle == 0)
            return false;
        data = static_cast<BYTE*>(LocalLock(handle));
        if (data == nullptr) {
            LocalFree(handle);
            handle = 0;
            return false;
        }
        return true;
#else
        // Zero-filled, so that a file shorter than it claims reads as zeros, not as garbage.
        data = static_cast<BYTE*>(std::calloc(bytes ? bytes : 1, 1));
        return data != nullptr;
#endif
    }
    void Release()
    {
#ifdef VT_BUILD16
        if (handle != 0) {
            LocalUnlock(handle);
            LocalFree(handle);
            handle = 0;
        }
#else
        std::free(data);
#endif
        data = nullptr;
    }
};

}  // namespace

int LoadPattern(HDC hdc)
{
    HFILE file = _lopen(app.patternPath, OF_READ);
    if (file == HFILE_ERROR) {
        LoadMessage("ファイルがオープンできません。");
        return 0;
    }
    BITMAPFILEHEADER fileHeader;
    const UINT got = _lread(file, &fileHeader, FILE_HEADER_SIZE);
    if (got == static_cast<UINT>(HFILE_ERROR) || got < FILE_HEADER_SIZE) {
        _lclose(file);
        LoadMessage("ファイルを読み込みできません。");
        return 0;
    }
    PatternBuffer buffer;
    if (!buffer.Allocate(fileHeader.bfSize)) {
        _lclose(file);
        LoadMessage("メモリが足りません。");
        return 0;
    }
    UINT read = _lread(file, buffer.data, fileHeader.bfSize);
    _lclose(file);
    if (read == static_cast<UINT>(HFILE_ERROR))
        read = 0;
    const size_t bytesRead = read < fileHeader.bfSize ? read : fileHeader.bfSize;

#ifdef VT_BUILD16
    const size_t dataOffset = static_cast<WORD>(fileHeader.bfOffBits);
#else
    const size_t dataOffset = fileHeader.bfOffBits;
#endif
    bool fits = bytesRead >= INFO_HEADER_SIZE;
    if (fits) {
        LONG width;
        LONG height;
        std::memcpy(&width, buffer.data + 4, sizeof width);
        std::memcpy(&height, buffer.data + 8, sizeof height);
        fits = width == PATTERN_WIDTH && height == PATTERN_HEIGHT &&
               PatternDataFits(buffer.data, bytesRead, dataOffset);
    }
    HBITMAP made = nullptr;
    if (fits) {
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(buffer.data);
        made = CreateDIBitmap(hdc, header, CBM_INIT,
                              buffer.data + (dataOffset - FILE_HEADER_SIZE),
                              reinterpret_cast<const BITMAPINFO*>(buffer.data), DIB_RGB_COLORS);
    }
    buffer.Release();
    if (made == nullptr) {
        LoadMessage("ファイルの形式が違います。");
        return 0;
    }
    // The old pattern goes only once the new one exists.
    if (hPattern != nullptr)
        DeleteObject(hPattern);
    hPattern = made;
    return 1;
}

int ChoosePatternFile(LPCSTR title)
{
    static const char kFilter[] = "ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)\0*.bmp\0";
    char filter[40];
    std::memset(filter, 0, sizeof filter);
    static_assert(sizeof kFilter <= sizeof filter);
    std::memcpy(filter, kFilter, sizeof kFilter);

    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = app.hFrameWnd;
    ofn.hInstance = app.hInstance;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = app.patternPath;
    ofn.nMaxFile = PATH_SIZE;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE;
    return GetOpenFileNameA(&ofn);
}
