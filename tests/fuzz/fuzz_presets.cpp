// The soundfont preset view on arbitrary preset data. The input: a count n, n program
// numbers, then a pdta list (its nine record chunks). A view that is not refused (empty) is
// itself preset data the view takes, and viewing it again for the same programs gives it
// back unchanged; it is never larger than the list it was made from.
#include <cstdint>
#include <set>
#include <vector>

#include "platform/mm/internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size - 1 < data[0])
        return 0;
    const std::set<int> programs(data + 1, data + 1 + data[0]);
    // The list in a buffer of exactly its bytes, so that a read past it is caught.
    const std::vector<unsigned char> pdta(data + 1 + data[0], data + size);
    const std::vector<unsigned char> kept = vt::mm::KeepPresets(pdta.data(), pdta.size(), programs);
    if (kept.empty())
        return 0;
    if (kept.size() > pdta.size())
        __builtin_trap();  // a record was copied more than once
    const std::vector<unsigned char> again = vt::mm::KeepPresets(kept.data(), kept.size(), programs);
    if (again != kept)
        __builtin_trap();  // the view is no preset data the view takes as it is
    return 0;
}
