/*
 * Stands in for the platform under the pattern loader, with one shared state that a test fills
 * with answers beforehand and reads afterwards. Opens, bitmaps and local blocks are counted up
 * when made and down or out when released, so a leak shows as a leftover. Reset puts state back to
 * its defaults between cases.
 */
#include "tests/field/loader_doubles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "field/render.h"

HBITMAP hPattern;

namespace loaderdouble {

State state;
namespace {
// Entries outlive DeleteObject, so Number still answers for a deleted bitmap until Reset or until
// a new bitmap gets the same address.
std::map<HBITMAP, int> numbers;
std::map<HLOCAL, void*> locals;
HLOCAL nextLocal = 1;
}  // namespace

// Local blocks are to be freed before this: locals is kept while liveLocal restarts at 0, so a
// later free would take the count to -1.
void Reset()
{
    for (auto& [handle, image] : state.bitmaps)
        delete reinterpret_cast<char*>(handle);
    state = State{};
    numbers.clear();
}

int Number(HBITMAP bitmap)
{
    auto it = numbers.find(bitmap);
    return it == numbers.end() ? 0 : it->second;
}

}  // namespace loaderdouble

using loaderdouble::state;

HFILE _lopen(LPCSTR path, int mode)
{
    const int fd = open(path, mode == OF_READ ? O_RDONLY : O_RDWR);
    if (fd < 0)
        return HFILE_ERROR;
    state.openFiles++;
    return fd;
}

UINT _lread(HFILE file, LPVOID buffer, UINT count)
{
    // Notes the size asked for, not the size got: asking for 100 bytes of a 60-byte file records
    // 100 here and adds 60 to bytesRead.
    if (count > state.largestRead)
        state.largestRead = count;
    size_t total = 0;
    // read may deliver less than asked, so it repeats until count is met or the file ends.
    while (total < count) {
        const ssize_t n = read(file, static_cast<char*>(buffer) + total, count - total);
        if (n < 0)
            return static_cast<UINT>(HFILE_ERROR);
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    state.bytesRead += total;
    return static_cast<UINT>(total);
}

HFILE _lclose(HFILE file)
{
    state.openFiles--;
    close(file);
    return 0;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    state.boxes.push_back({owner, text, caption, type});
    state.log.push_back(std::string("box:") + text);
    return IDOK;
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (state.failCreate || init != CBM_INIT || usage != DIB_RGB_COLORS)
        return nullptr;
    size_t infoBytes = 0;
    size_t bitsBytes = 0;
    // Trusts the header as the layer does: the program has checked these sizes.
    if (!vt::DibDescribedSizes(header, header->biSize, &infoBytes, &bitsBytes))
        return nullptr;
    vt::DibImage image;
    if (!vt::DecodeDib(header, header->biSize, info, infoBytes, bits, bitsBytes, &image))
        return nullptr;
    // The one-byte allocation only supplies an address that is unique while the bitmap lives; the
    // image itself sits in state.bitmaps.
    auto handle = reinterpret_cast<HBITMAP>(new char);
    state.bitmaps[handle] = std::move(image);
    loaderdouble::numbers[handle] = ++state.created;
    state.log.push_back("create:" + std::to_string(state.created));
    return handle;
}

BOOL DeleteObject(HGDIOBJ obj)
{
    // An unknown or already deleted handle gives FALSE and leaves no log entry.
    auto it = state.bitmaps.find(obj);
    if (it == state.bitmaps.end())
        return FALSE;
    state.log.push_back("delete:" + std::to_string(loaderdouble::Number(obj)));
    state.bitmaps.erase(it);
    delete reinterpret_cast<char*>(obj);
    return TRUE;
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn)
{
    state.log.push_back("dialog");
    state.lastDialog = *ofn;
    // Copied by length because a filter holds NULs between its parts; the caller's buffer must
    // have at least 40 bytes.
    state.lastFilter.assign(ofn->lpstrFilter, 40);
    state.lastTitle = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    // With no answer queued, the dialog counts as cancelled.
    if (state.dialogAnswers.empty())
        return FALSE;
    auto answer = state.dialogAnswers.front();
    state.dialogAnswers.pop_front();
    if (!answer)
        return FALSE;
    std::strncpy(ofn->lpstrFile, answer->c_str(), ofn->nMaxFile - 1);
    // strncpy adds no terminator when the path fills the space: with nMaxFile 10, nine characters
    // are kept and this ends them.
    ofn->lpstrFile[ofn->nMaxFile - 1] = '\0';
    return TRUE;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes)
{
    // A request for 0 bytes takes 1, since malloc(0) may return null and would look like a
    // failure.
    void* p = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (p == nullptr)
        return 0;
    const HLOCAL h = loaderdouble::nextLocal++;
    loaderdouble::locals[h] = p;
    state.liveLocal++;
    return h;
}
void* LocalLock(HLOCAL mem)
{
    auto it = loaderdouble::locals.find(mem);
    return it == loaderdouble::locals.end() ? nullptr : it->second;
}
BOOL LocalUnlock(HLOCAL) { return FALSE; }
// Follows the Windows convention: 0 means freed, and the handle itself comes back when it is not
// known.
HLOCAL LocalFree(HLOCAL mem)
{
    auto it = loaderdouble::locals.find(mem);
    if (it == loaderdouble::locals.end())
        return mem;
    std::free(it->second);
    loaderdouble::locals.erase(it);
    state.liveLocal--;
    return 0;
}
