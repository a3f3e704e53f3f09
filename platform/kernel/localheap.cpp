// The 16-bit local heap: blocks of less than 64 KB behind small 16-bit handles.
// A handle is never 0 for a live block; a freed handle may be handed out again.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/winapi.h"

namespace {

constexpr UINT MAX_BLOCK = 65536;  // a block lies in one 64 KB segment
constexpr size_t MAX_HANDLES = 0xFFFF;

struct Block {
    void* data = nullptr;
    UINT locks = 0;
    bool live = false;
};

std::mutex heapMutex;
std::vector<Block> blocks;  // handle h is blocks[h - 1]

Block* Find(HLOCAL h)
{
    if (h == 0 || h > blocks.size() || !blocks[h - 1].live)
        return nullptr;
    return &blocks[h - 1];
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, UINT bytes)
{
    if (bytes >= MAX_BLOCK)
        return 0;
    std::lock_guard lock(heapMutex);
    size_t slot = 0;
    while (slot < blocks.size() && blocks[slot].live)
        slot++;
    if (slot >= MAX_HANDLES)
        return 0;
    void* data = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1)
                                         : std::malloc(bytes ? bytes : 1);
    if (!data)
        return 0;
    if (slot == blocks.size())
        blocks.emplace_back();
    blocks[slot] = Block{data, 0, true};
    return static_cast<HLOCAL>(slot + 1);
}

void* LocalLock(HLOCAL mem)
{
    std::lock_guard lock(heapMutex);
    Block* b = Find(mem);
    if (!b)
        return nullptr;
    b->locks++;
    return b->data;
}

// Nonzero while the block stays locked, as on the platform.
BOOL LocalUnlock(HLOCAL mem)
{
    std::lock_guard lock(heapMutex);
    Block* b = Find(mem);
    if (!b || b->locks == 0)
        return FALSE;
    b->locks--;
    return b->locks != 0;
}

// 0 on success, the handle itself when it names no block.
HLOCAL LocalFree(HLOCAL mem)
{
    std::lock_guard lock(heapMutex);
    Block* b = Find(mem);
    if (!b)
        return mem;
    std::free(b->data);
    *b = Block{};
    return 0;
}
