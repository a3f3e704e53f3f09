// Standard MIDI files: the structure check and the playing time, from the tracks' events
// and the tempo changes.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/mm/internal.h"

namespace vt::mm {

namespace {

uint32_t Be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Reads a variable-length number; false when it runs past the end or is over four bytes.
bool Vlq(const unsigned char*& p, const unsigned char* end, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; i++) {
        if (p >= end)
            return false;
        const unsigned char b = *p++;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Walks one track: its last tick, and its tempo changes (tick -> microseconds a quarter).
bool WalkTrack(const unsigned char* p, const unsigned char* end, uint64_t& lastTick,
               std::multimap<uint64_t, uint32_t>& tempos, std::vector<std::pair<int, int>>* programs)
{
    uint64_t tick = 0;
    unsigned char status = 0;
    while (p < end) {
        uint32_t delta;
        if (!Vlq(p, end, delta))
            return false;
        tick += delta;
        if (p >= end)
            return false;
        unsigned char b = *p;
        if (b & 0x80) {
            status = b;
            p++;
        } else if (status == 0 || status >= 0xF0) {
            return false;  // running status needs a channel message before it
        }
        if (status == 0xFF) {
            if (p >= end)
                return false;
            const unsigned char type = *p++;
            uint32_t length;
            if (!Vlq(p, end, length) || length > uint32_t(end - p))
                return false;
            if (type == 0x51 && length == 3)
                tempos.emplace(tick, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
            p += length;
            status = 0;
            if (type == 0x2F)
                break;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!Vlq(p, end, length) || length > uint32_t(end - p))
                return false;
            p += length;
            status = 0;
        } else {
            const int bytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            if (end - p < bytes)
                return false;
            if ((status & 0xF0) == 0xC0 && programs)
                programs->push_back({status & 0x0F, p[0] & 0x7F});
            p += bytes;
        }
    }
    lastTick = std::max(lastTick, tick);
    return true;
}

}  // namespace

namespace {

// Where the standard MIDI file starts: past the RIFF RMID wrapper, if any; -1 when the
// wrapper is another RIFF form.
long SmfStart(const unsigned char* data, size_t size)
{
    if (size >= 20 && std::memcmp(data, "RIFF", 4) == 0) {
        if (std::memcmp(data + 8, "RMID", 4) != 0 || std::memcmp(data + 12, "data", 4) != 0)
            return -1;
        return 20;
    }
    return 0;
}

}  // namespace

bool SynthKeepsTime(const unsigned char* data, size_t size, size_t& start)
{
    const long at = SmfStart(data, size);
    if (at < 0 || size < static_cast<size_t>(at) + 14)
        return false;
    start = static_cast<size_t>(at);
    return !(data[start + 12] & 0x80);
}

double MidiLength(const unsigned char* data, size_t size, std::vector<std::pair<int, int>>* programs)
{
    const long start = SmfStart(data, size);
    if (start < 0)
        return -1;
    size_t pos = static_cast<size_t>(start);
    if (size < pos + 14 || std::memcmp(data + pos, "MThd", 4) != 0)
        return -1;
    const uint32_t headerLength = Be32(data + pos + 4);
    if (headerLength < 6 || headerLength > size - pos - 8)
        return -1;
    const unsigned format = (data[pos + 8] << 8) | data[pos + 9];
    const unsigned tracks = (data[pos + 10] << 8) | data[pos + 11];
    const unsigned division = (data[pos + 12] << 8) | data[pos + 13];
    if (format > 2 || tracks == 0 || division == 0)
        return -1;
    pos += 8 + headerLength;

    uint64_t lastTick = 0;
    std::multimap<uint64_t, uint32_t> tempos;
    for (unsigned found = 0; found < tracks;) {
        if (pos > size || size - pos < 8)
            return -1;
        const uint32_t length = Be32(data + pos + 4);
        if (length > size - pos - 8)
            return -1;
        if (std::memcmp(data + pos, "MTrk", 4) == 0) {
            if (!WalkTrack(data + pos + 8, data + pos + 8 + length, lastTick, tempos, programs))
                return -1;
            found++;
        }
        pos += 8 + length;
    }

    if (format == 2)
        return 0;  // a set of patterns played one after another: no single length
    if (division & 0x8000) {
        // Frames a second times ticks a frame, whatever the tempo.
        const int fps = -static_cast<signed char>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0)
            return -1;
        return static_cast<double>(lastTick) / (fps * perFrame);
    }
    double seconds = 0;
    uint64_t at = 0;
    uint32_t tempo = 500000;  // 120 beats a minute until a tempo says otherwise
    for (const auto& [tick, value] : tempos) {
        if (tick >= lastTick)
            break;
        seconds += static_cast<double>(tick - at) * tempo / (1e6 * division);
        at = tick;
        tempo = value;
    }
    seconds += static_cast<double>(lastTick - at) * tempo / (1e6 * division);
    return seconds;
}

}  // namespace vt::mm
