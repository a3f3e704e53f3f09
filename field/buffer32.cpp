/*
 * Keeps the data in one heap block that Allocate and Reserve enlarge through realloc, which may
 * move it.
 */
#include <cstdlib>

#include "field/buffer.h"

namespace {

bool Grow(PatternBuffer& buffer, size_t bytes)
{
    // On failure the old block stays valid and owned by the buffer.
    auto* grown = static_cast<BYTE*>(std::realloc(buffer.data, bytes ? bytes : 1));
    if (grown == nullptr)
        return false;
    buffer.data = grown;
    buffer.capacity = bytes;
    return true;
}

}  // namespace

bool PatternBuffer::Allocate(DWORD, size_t wanted)
{
    return Grow(*this, wanted < READ_STEP ? wanted : READ_STEP);
}

bool PatternBuffer::Reserve(size_t needed, size_t limit)
{
    if (needed <= capacity)
        return true;
    // With 64 KB held and a limit of 100 KB, doubling would overshoot, so 100 KB is taken.
    size_t bytes = capacity < limit / 2 ? 2 * capacity : limit;
    if (bytes < needed)
        bytes = needed;
    return Grow(*this, bytes);
}

void PatternBuffer::Release()
{
    std::free(data);
    data = nullptr;
    capacity = 0;
}
