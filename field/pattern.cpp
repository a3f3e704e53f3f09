#include "field/pattern.h"

#include <cstring>

#include "field/buffer.h"
#include "field/render.h"
#include "state/appstate.h"
#include "state/strings.h"

namespace {

constexpr size_t FILE_HEADER_SIZE = sizeof(BITMAPFILEHEADER);
constexpr size_t INFO_HEADER_SIZE = sizeof(BITMAPINFOHEADER);

void LoadMessage(UINT textId) { ShowMessage(app.hFrameWnd, textId, MB_OK | MB_ICONEXCLAMATION); }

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
