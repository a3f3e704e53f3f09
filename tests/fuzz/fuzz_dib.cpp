// The decoder on arbitrary DIBs: the input is a bitmap file; the info block (header and
// colour table) and the pixel data are each copied to a buffer of exactly their bytes, so
// that any read past a bound is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 14)
        return 0;
    uint32_t offset;
    std::memcpy(&offset, data + 10, 4);
    size_t split = offset < 14 ? 14 : offset;
    if (split > size)
        split = size;
    std::vector<uint8_t> info(data + 14, data + split);
    std::vector<uint8_t> bits(data + split, data + size);
    info.shrink_to_fit();
    bits.shrink_to_fit();
    vt::DibImage image;
    if (vt::DecodeDib(info.data(), info.size(), info.data(), info.size(), bits.data(),
                      bits.size(), &image)) {
        if (image.pixels.size() != size_t(image.width) * size_t(image.height))
            __builtin_trap();
    }
    return 0;
}
