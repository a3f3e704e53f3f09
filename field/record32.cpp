// The 32-bit build's field record: a block of the C heap, its address as user data.
#include <cstdlib>

#include "field/record.h"

NewRecord MakeRecord() { return {static_cast<FieldState*>(std::calloc(1, sizeof(FieldState))), 0}; }

void KeepRecord(HWND hwnd, const NewRecord& record)
{
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record.field));
}

void DropRecord(const NewRecord& record) { std::free(record.field); }

FieldState* LockRecord(HWND hwnd)
{
    return reinterpret_cast<FieldState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void UnlockRecord(HWND) {}

void FreeRecord(HWND hwnd, FieldState* field)
{
    std::free(field);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
}
