// WAV files read whole, with their chunk sizes made to fit the file. A decoder trusts a
// chunk's size and reserves it before it reads: a 24 KB file whose data chunk claims 4 GB
// would make it ask for 4 GB.
#include <cstdint>
#include <cstring>

#include "platform/mm/internal.h"

namespace vt::mm {

namespace {

uint32_t GetLe32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A size at p that claims more than the room there is, cut to the room.
void Fit(unsigned char* p, size_t room)
{
    if (GetLe32(p) > room)
        PutLe32(p, static_cast<uint32_t>(room));
}

}  // namespace

bool ReadWave(int fd, size_t limit, std::vector<unsigned char>& data)
{
    data.clear();
    if (!ReadSoundFile(fd, limit, data) || data.size() < 12 ||
        std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
        data = {};
        return false;
    }
    const size_t size = data.size();
    Fit(&data[4], size - 8);
    for (size_t at = 12; at + 8 <= size;) {
        const size_t room = size - at - 8;
        Fit(&data[at + 4], room);
        const uint32_t n = GetLe32(&data[at + 4]);
        at += 8 + static_cast<size_t>(n) + (n & 1);  // bodies are padded to even lengths
    }
    return true;
}

}  // namespace vt::mm
