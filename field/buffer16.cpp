/*
 * Takes all the room in one movable block, which stays locked from Allocate to Release; Reserve
 * can therefore only check the fixed capacity.
 */
#include "field/buffer.h"

bool PatternBuffer::Allocate(DWORD stated, size_t)
{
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
}

bool PatternBuffer::Reserve(size_t needed, size_t) { return needed <= capacity; }

void PatternBuffer::Release()
{
    // The handle is zeroed below, so a repeated Release frees nothing twice.
    if (handle != 0) {
        LocalUnlock(handle);
        LocalFree(handle);
        handle = 0;
    }
    data = nullptr;
    capacity = 0;
}
