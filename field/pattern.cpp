#include "field/pattern.h"

#include <cstdlib>
#include <cstring>

#include "field/render.h"
#include "state/appstate.h"
#include "state/strings.h"

namespace {

constexpr size_t FILE_HEADER_SIZE = sizeof(BITMAPFILEHEADER);
constexpr size_t INFO_HEADER_SIZE = sizeof(BITMAPINFOHEADER);
// The most one read asks for, and the step the 32-bit buffer grows by at the least.
constexpr size_t READ_STEP = 0x10000;

void LoadMessage(UINT textId) { ShowMessage(app.hFrameWnd, textId, MB_OK | MB_ICONEXCLAMATION); }

// The pattern buffer: one local-heap block of the file's stated size in the 16-bit build
// (under 64 KB); in the 32-bit build a block that grows with what is read, so that a file
// that states more than it holds never costs more memory than it holds.
struct PatternBuffer {
#ifdef VT_BUILD16
    HLOCAL handle = 0;
#endif
    BYTE* data = nullptr;
    size_t capacity = 0;

    bool Allocate(DWORD stated, size_t wanted)
    {
#ifdef VT_BUILD16
        (void)wanted;
        if (stated >= 0x10000)
            return false;
        handle = LocalAlloc(LHND, static_cast<UINT>(stated));
        if (handle == 0)
            return false;
        data = static_cast<BYTE*>(LocalLock(handle));
        if (data == nullptr) {
            LocalFree(handle);
            handle = 0;
            return false;
        }
        capacity = stated;
        return true;
#else
        (void)stated;
        return Grow(wanted < READ_STEP ? wanted : READ_STEP);
#endif
    }
    // Room for at least `needed` bytes: the 32-bit block doubles, but never past `limit`.
    bool Reserve(size_t needed, size_t limit)
    {
        if (needed <= capacity)
            return true;
#ifdef VT_BUILD16
        (void)limit;
        return false;
#else
        size_t bytes = capacity < limit / 2 ? 2 * capacity : limit;
        if (bytes < needed)
            bytes = needed;
        return Grow(bytes);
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
        capacity = 0;
    }

private:
#ifndef VT_BUILD16
    bool Grow(size_t bytes)
    {
        auto* grown = static_cast<BYTE*>(std::realloc(data, bytes ? bytes : 1));
        if (grown == nullptr)
            return false;
        data = grown;
        capacity = bytes;
        return true;
    }
#endif
};

// Reads up to the bytes wanted into the buffer after the `have` bytes already there, in
// steps, stopping at the end of the file. A failed read counts as nothing read at all.
// False when the buffer cannot grow.
bool ReadRest(HFILE file, PatternBuffer& buffer, size_t& have, size_t wanted)
{
    while (have < wanted) {
        const size_t want = wanted - have < READ_STEP ? wanted - have : READ_STEP;
        if (!buffer.Reserve(have + want, wanted))
            return false;
        const UINT got = _lread(file, buffer.data + have, static_cast<UINT>(want));
        if (got == static_cast<UINT>(HFILE_ERROR)) {
            have = 0;
            return true;
        }
        have += got;
        if (got < want)
            break;
    }
    return true;
}

}  // namespace

// The file header, then the info header; then at most what the info header describes (its
// colour table and pixel data), never more than the file states or holds.
int LoadPattern(HDC hdc)
{
    HFILE file = _lopen(app.patternPath, OF_READ);
    if (file == HFILE_ERROR) {
        LoadMessage(IDS_CANNOT_OPEN_FILE);
        return 0;
    }
    BITMAPFILEHEADER fileHeader;
    const UINT got = _lread(file, &fileHeader, FILE_HEADER_SIZE);
    if (got == static_cast<UINT>(HFILE_ERROR) || got < FILE_HEADER_SIZE) {
        _lclose(file);
        LoadMessage(IDS_CANNOT_READ_FILE);
        return 0;
    }
#ifdef VT_BUILD16
    const size_t dataOffset = static_cast<WORD>(fileHeader.bfOffBits);
#else
    const size_t dataOffset = fileHeader.bfOffBits;
#endif
    const size_t stated = fileHeader.bfSize;

    BYTE info[INFO_HEADER_SIZE];
    const size_t infoWanted = stated < INFO_HEADER_SIZE ? stated : INFO_HEADER_SIZE;
    const UINT infoRead = _lread(file, info, static_cast<UINT>(infoWanted));
    const bool infoFailed = infoRead == static_cast<UINT>(HFILE_ERROR);
    size_t have = infoFailed ? 0 : infoRead;
    size_t wanted = PatternBytesWanted(info, have, dataOffset);
    if (wanted > stated)
        wanted = stated;

    PatternBuffer buffer;
    if (!buffer.Allocate(fileHeader.bfSize, wanted)) {
        _lclose(file);
        LoadMessage(IDS_NO_MEMORY);
        return 0;
    }
    std::memcpy(buffer.data, info, have);
    bool grew = true;
    if (infoFailed)
        have = 0;
    else if (have == infoWanted)
        grew = ReadRest(file, buffer, have, wanted);
    _lclose(file);
    if (!grew) {
        buffer.Release();
        LoadMessage(IDS_NO_MEMORY);
        return 0;
    }
    const size_t bytesRead = have;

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
        LoadMessage(IDS_WRONG_FORMAT);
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
    char filter[FILTER_SIZE];
    LoadFilter(IDS_BITMAP_FILES, "*.bmp", filter, sizeof filter);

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
