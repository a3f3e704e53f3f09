// The field window's record and where the window keeps it: the local-heap handle in word 0
// of its extra data in the 16-bit build (record16.cpp), the address as user data in the
// 32-bit build (record32.cpp; a pointer is wider than the 4 extra bytes).
#pragma once

#include "core/field.h"
#include "platform/winapi.h"

// A record made for a window being created; field is null when there is no memory for it.
struct NewRecord {
    FieldState* field;
    HLOCAL handle;  // the 16-bit build's block
};
// A zeroed record, locked for use.
NewRecord MakeRecord();
// The window keeps the record from now on; it is unlocked.
void KeepRecord(HWND hwnd, const NewRecord& record);
// A record no window keeps, freed.
void DropRecord(const NewRecord& record);
// The window's record, locked for use; null when it keeps none.
FieldState* LockRecord(HWND hwnd);
void UnlockRecord(HWND hwnd);
// Frees the window's record, locked by LockRecord, and the window keeps none.
void FreeRecord(HWND hwnd, FieldState* field);
