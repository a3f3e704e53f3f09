// The MIDI file reader on arbitrary files (libFuzzer hands over a buffer of exactly the
// file's bytes): a file is refused (-1) or has a finite playing time of 0 or more; every
// program it selects is a channel 0-15 and a program 0-127; the time does not depend on
// whether the programs are asked for; and the synthesizer's check finds the header there.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/mm/internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::pair<int, int>> programs;
    const double seconds = vt::mm::MidiLength(data, size, &programs);
    if (seconds < 0) {
        if (seconds != -1)
            __builtin_trap();
        return 0;
    }
    if (!std::isfinite(seconds) || vt::mm::MidiLength(data, size) != seconds)
        __builtin_trap();
    for (const auto& [channel, program] : programs)
        if (channel < 0 || channel > 15 || program < 0 || program > 127)
            __builtin_trap();
    size_t start = SIZE_MAX;
    vt::mm::SynthKeepsTime(data, size, start);
    if (start > size - 14 || std::memcmp(data + start, "MThd", 4) != 0)
        __builtin_trap();  // a file the reader took, where the synthesizer finds no header
    return 0;
}
