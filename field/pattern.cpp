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

// The file header: where the pixel data starts and how long the file says it is. False
// when the file is shorter than the header or cannot be read.
bool ReadFileHeader(HFILE file, size_t& dataOffset, DWORD& stated)
{
    BITMAPFILEHEADER fileHeader;
    const UINT got = _lread(file, &fileHeader, FILE_HEADER_SIZE);
    if (got == static_cast<UINT>(HFILE_ERROR) || got < FILE_HEADER_SIZE)
        return false;
#ifdef VT_BUILD16
    dataOffset = static_cast<WORD>(fileHeader.bfOffBits);
#else
    dataOffset = fileHeader.bfOffBits;
#endif
    stated = fileHeader.bfSize;
    return true;
}

// The info header, then at most what it describes (its colour table and pixel data), never
// more than the file states or holds, into the buffer. 0, or the message of the failure.
UINT ReadDescribed(HFILE file, DWORD stated, size_t dataOffset, PatternBuffer& buffer,
                   size_t& bytesRead)
{
    BYTE info[INFO_HEADER_SIZE];
    const size_t infoWanted = stated < INFO_HEADER_SIZE ? stated : INFO_HEADER_SIZE;
    const UINT infoRead = _lread(file, info, static_cast<UINT>(infoWanted));
    const bool infoFailed = infoRead == static_cast<UINT>(HFILE_ERROR);
    size_t have = infoFailed ? 0 : infoRead;
    size_t wanted = PatternBytesWanted(info, have, dataOffset);
    if (wanted > stated)
        wanted = stated;

    if (!buffer.Allocate(stated, wanted))
        return IDS_NO_MEMORY;
    std::memcpy(buffer.data, info, have);
    bool grew = true;
    if (infoFailed)
        have = 0;
    else if (have == infoWanted)
        grew = ReadRest(file, buffer, have, wanted);
    if (!grew)
        return IDS_NO_MEMORY;
    bytesRead = have;
    return 0;
}

// The bytes of patternPath that a pattern can use. 0, or the message of the failure (the
// buffer then released).
UINT ReadPatternFile(PatternBuffer& buffer, size_t& bytesRead, size_t& dataOffset)
{
    HFILE file = _lopen(app.patternPath, OF_READ);
    if (file == HFILE_ERROR)
        return IDS_CANNOT_OPEN_FILE;
    DWORD stated = 0;
    const UINT failure = ReadFileHeader(file, dataOffset, stated)
                             ? ReadDescribed(file, stated, dataOffset, buffer, bytesRead)
                             : IDS_CANNOT_READ_FILE;
    _lclose(file);
    if (failure != 0)
        buffer.Release();
    return failure;
}

// The bitmap of the bytes read, or null when they are no pattern: 288 by 64 pixels, with its
// colour table and pixel data within the bytes read.
HBITMAP MakePattern(HDC hdc, const PatternBuffer& buffer, size_t bytesRead, size_t dataOffset)
{
    if (bytesRead < INFO_HEADER_SIZE)
        return nullptr;
    LONG width;
    LONG height;
    std::memcpy(&width, buffer.data + 4, sizeof width);
    std::memcpy(&height, buffer.data + 8, sizeof height);
    if (width != PATTERN_WIDTH || height != PATTERN_HEIGHT ||
        !PatternDataFits(buffer.data, bytesRead, dataOffset))
        return nullptr;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(buffer.data);
    return CreateDIBitmap(hdc, header, CBM_INIT, buffer.data + (dataOffset - FILE_HEADER_SIZE),
                          reinterpret_cast<const BITMAPINFO*>(buffer.data), DIB_RGB_COLORS);
}

}  // namespace

int LoadPattern(HDC hdc)
{
    PatternBuffer buffer;
    size_t bytesRead = 0;
    size_t dataOffset = 0;
    if (const UINT failure = ReadPatternFile(buffer, bytesRead, dataOffset)) {
        LoadMessage(failure);
        return 0;
    }
    HBITMAP made = MakePattern(hdc, buffer, bytesRead, dataOffset);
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
