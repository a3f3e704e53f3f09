// The 16-bit build's field record: a block of the local heap, its handle in word 0.
#include "field/record.h"

NewRecord MakeRecord()
{
    // The block is movable, so its address holds only while locked; the lock taken here lasts
    // until KeepRecord or DropRecord.
    const HLOCAL handle = LocalAlloc(LHND, sizeof(FieldState));
    auto* field = handle ? static_cast<FieldState*>(LocalLock(handle)) : nullptr;
    // A block that cannot be locked is given back, and the null field tells the caller.
    if (handle != 0 && field == nullptr)
        LocalFree(handle);
    return {field, handle};
}

void KeepRecord(HWND hwnd, const NewRecord& record)
{
    SetWindowWord(hwnd, 0, record.handle);
    LocalUnlock(record.handle);
}

void DropRecord(const NewRecord& record)
{
    LocalUnlock(record.handle);
    LocalFree(record.handle);
}

FieldState* LockRecord(HWND hwnd)
{
    const HLOCAL handle = GetWindowWord(hwnd, 0);
    if (handle == 0)
        return nullptr;
    return static_cast<FieldState*>(LocalLock(handle));
}

void UnlockRecord(HWND hwnd)
{
    // Read afresh, since the window may have lost its record while the message was handled.
    const HLOCAL handle = GetWindowWord(hwnd, 0);
    if (handle != 0)
        LocalUnlock(handle);
}

void FreeRecord(HWND hwnd, FieldState*)
{
    const HLOCAL handle = GetWindowWord(hwnd, 0);
    // LocalFree fails on a locked block, so the lock from LockRecord goes first.
    LocalUnlock(handle);
    LocalFree(handle);
    SetWindowWord(hwnd, 0, 0);
}
