// The pattern loader's buffer: one local-heap block of the file's stated size in the 16-bit
// build, under 64 KB (buffer16.cpp); in the 32-bit build a block that grows with what is
// read, so that a file that states more than it holds never costs more memory than it holds
// (buffer32.cpp).
#pragma once

#include <cstddef>

#include "platform/winapi.h"

// The most one read asks for, and the step the 32-bit buffer grows by at the least.
constexpr size_t READ_STEP = 0x10000;

struct PatternBuffer {
    HLOCAL handle = 0;  // the 16-bit build's block
    BYTE* data = nullptr;
    size_t capacity = 0;

    // Room for the file as stated, or for the first bytes wanted of it.
    bool Allocate(DWORD stated, size_t wanted);
    // Room for at least `needed` bytes: the 32-bit block doubles, but never past `limit`.
    bool Reserve(size_t needed, size_t limit);
    void Release();
};
