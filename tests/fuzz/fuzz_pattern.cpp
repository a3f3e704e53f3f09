// The pattern loader's checks on arbitrary files: the bytes after the file header are read
// into a buffer of exactly the bytes read, as the loader reads them (no more than the file
// states, nor than its info header describes). When the checks pass, the bitmap is made as
// the platform makes it, from the sizes the header describes, with no bounds of its own: a
// check that lets a lying header through reads past the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "field/pattern.h"
#include "platform/gdi/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 14)
        return 0;
    uint32_t fileSize;
    uint32_t offset;
    std::memcpy(&fileSize, data + 2, 4);
    std::memcpy(&offset, data + 10, 4);
    size_t read = size - 14;
    if (read > fileSize)
        read = fileSize;
    // The loader reads no more than the info header describes.
    const size_t wanted = PatternBytesWanted(data + 14, read < 40 ? read : 40, offset);
    if (read > wanted)
        read = wanted;
    auto* buffer = static_cast<BYTE*>(std::malloc(read ? read : 1));
    std::memcpy(buffer, data + 14, read);
    if (PatternDataFits(buffer, read, offset)) {
        uint32_t headerSize;
        std::memcpy(&headerSize, buffer, 4);
        size_t infoBytes = 0;
        size_t bitsBytes = 0;
        if (!vt::DibDescribedSizes(buffer, headerSize, &infoBytes, &bitsBytes))
            __builtin_trap();  // the checks passed a header the decoder cannot size
        if (infoBytes > read || offset - 14 > read || bitsBytes > read - (offset - 14))
            __builtin_trap();  // the checks passed sizes beyond the bytes read
        vt::DibImage image;
        vt::DecodeDib(buffer, headerSize, buffer, infoBytes, buffer + (offset - 14), bitsBytes,
                      &image);
    }
    std::free(buffer);
    return 0;
}
