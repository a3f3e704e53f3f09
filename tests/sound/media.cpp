/*
 * Builds WAV tones and small MIDI tunes byte by byte in a string and writes each to disk in one
 * go. Integers are appended in the byte order of their format, little-endian for RIFF and
 * big-endian for MIDI. A tune is put together from events with variable-length delta times, then
 * wrapped in its header and track chunk. The sizes in the headers are computed from the content,
 * so nothing is patched afterwards.
 */
#include "tests/sound/media.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
void Le(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Be(std::string& s, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string Vlq(uint32_t v)
{
    // Seven bits a byte, built from the last byte forwards; each byte put in front carries the
    // high bit. 960 is 7 * 128 + 64 and gives 87 40, and 0 gives a single zero byte.
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

std::string MidiFormat0(const std::string& track)
{
    std::string s = "MThd";
    Be(s, 6, 4);
    Be(s, 0, 2);
    Be(s, 1, 2);
    Be(s, 480, 2);
    s += "MTrk";
    Be(s, static_cast<uint32_t>(track.size()), 4);
    return s + track;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWav(const std::string& path, double seconds, double hz)
{
    const int rate = 22050;
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string s = "RIFF";
    // The size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the data
    // chunk's header make 36, then two bytes a frame.
    Le(s, 36 + frames * 2, 4);
    s += "WAVEfmt ";
    Le(s, 16, 4);
    Le(s, 1, 2);
    Le(s, 1, 2);
    Le(s, rate, 4);
    Le(s, rate * 2, 4);
    Le(s, 2, 2);
    Le(s, 16, 2);
    s += "data";
    Le(s, frames * 2, 4);
    for (uint32_t i = 0; i < frames; i++)
        Le(s, static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / rate))), 2);
    WriteFile(path, s);
}

void WriteMidi(const std::string& path, double seconds, int program)
{
    // 480 ticks a quarter at the default 120 beats a minute: 960 ticks a second.
    const uint32_t ticks = static_cast<uint32_t>(seconds * 960);
    std::string track;
    track += Vlq(0) + "\xC0" + static_cast<char>(program & 0x7F);
    track += Vlq(0) + std::string("\x90\x45\x64", 3);
    // The length is given because the event ends in a zero byte, which a plain literal would lose.
    track += Vlq(ticks) + std::string("\x80\x45\x00", 3);
    track += Vlq(0) + std::string("\xFF\x2F\x00", 3);
    WriteFile(path, MidiFormat0(track));
}
