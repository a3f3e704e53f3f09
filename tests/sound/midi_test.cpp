// The MIDI file check and playing time that the sequencer relies on for the end of a tune.
#include <gtest/gtest.h>

#include <string>

#include "platform/mm/internal.h"

namespace {

std::string Be(uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; i--)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// The size covers the events alone, without the eight bytes of the chunk's own header.
std::string Track(const std::string& events) { return "MTrk" + Be(events.size(), 4) + events; }

// Nothing is checked here, so the same function builds the files that must be refused, such as
// format 3, division 0 or no tracks.
std::string File(int format, int division, const std::vector<std::string>& tracks)
{
    std::string s = "MThd" + Be(6, 4) + Be(format, 2) + Be(tracks.size(), 2) + Be(division, 2);
    for (const auto& t : tracks)
        s += Track(t);
    return s;
}

double Length(const std::string& file)
{
    return vt::mm::MidiLength(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

// A delta time of zero comes first, so the length has to be given: as a plain literal the string
// would be empty.
const std::string kEnd("\x00\xFF\x2F\x00", 4);
// A note held for 960 ticks (two quarters), written with running status for its end.
const std::string kNote = std::string("\x00\x90\x40\x64", 4) + std::string("\x87\x40\x40\x00", 4);
// Tempo: 250000 microseconds a quarter (240 beats a minute).
const std::string kFast("\x00\xFF\x51\x03\x03\xD0\x90", 7);

}  // namespace

TEST(MidiLengthTest, TimeFollowsTicksTempoAndDivision)
{
    // kNote lasts 960 ticks, two quarters at division 480, so 1.0 s at the default half second a
    // quarter. In the halfway case the tempo changes after 83 60, which is 3 * 128 + 96 = 480
    // ticks: one quarter of 0.5 s, then one of 0.25 s. In 0xE728 the high byte is -25 and the low
    // byte 40, so 960 ticks at 1000 a second take 0.96 s. The sizes in the RIFF wrapper are zero
    // and the file is still accepted.
    const struct {
        const char* what;
        std::string file;
        double seconds;
    } cases[] = {
        {"default tempo", File(0, 480, {kNote + kEnd}), 1.0},
        {"tempo in another track", File(1, 480, {kFast + kEnd, kNote + kEnd}), 0.5},
        {"tempo change halfway",
         File(1, 480, {std::string("\x83\x60\xFF\x51\x03\x03\xD0\x90", 8) + kEnd, kNote + kEnd}),
         0.5 + 0.25},
        {"longest track counts", File(1, 480, {kEnd, kNote + std::string("\x87\x40\xFF\x2F\x00", 5)}), 2.0},
        {"SMPTE 25 fps, 40 ticks a frame", File(0, 0xE728, {kNote + kEnd}), 0.96},
        {"meta and sysex skipped",
         File(0, 480, {std::string("\x00\xFF\x03\x02hi\x00\xF0\x02\x7E\xF7", 11) + kNote + kEnd}), 1.0},
        {"wrapped in RIFF",
         "RIFF" + std::string("\0\0\0\0RMIDdata\0\0\0\0", 16) + File(0, 480, {kNote + kEnd}), 1.0},
        {"patterns one after another", File(2, 480, {kNote + kEnd}), 0.0},
        {"program change and channel pressure take one byte",
         File(0, 480, {std::string("\x00\xC0\x05\x00\xD0\x40", 6) + kNote + kEnd}), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Length(c.file), c.seconds, 1e-9);
    }
}

TEST(MidiLengthTest, IncompleteFilesAreRefused)
{
    // The start of the valid file: its first 14 bytes are the header chunk, which one case below
    // keeps in front of a track that claims 1000 bytes.
    const std::string good = File(0, 480, {kNote + kEnd});
    // A delta time may take four bytes at most, so FF FF FF FF 7F is refused whatever follows it.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"header only", "MThd"},
        {"no tracks", File(0, 480, {})},
        {"track cut short", good.substr(0, good.size() - 3)},
        {"track longer than the file", good.substr(0, 14) + "MTrk" + Be(1000, 4) + kNote},
        {"format 3", File(3, 480, {kNote + kEnd})},
        {"division 0", File(0, 0, {kNote + kEnd})},
        {"running status with none before", File(0, 480, {std::string("\x00\x40\x40", 3) + kEnd})},
        {"note cut inside", File(0, 480, {std::string("\x00\x90\x40", 3)})},
        {"endless delta", File(0, 480, {std::string("\xFF\xFF\xFF\xFF\x7F", 5) + kEnd})},
        {"a delta of five bytes, then the end",
         File(0, 480, {std::string("\xFF\xFF\xFF\xFF\x7F\xFF\x2F\x00", 8)})},
        {"meta longer than its track", File(0, 480, {std::string("\x00\xFF\x03\x7F", 4)})},
        {"not MIDI", "RIFF\x10\0\0\0WAVEfmt "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Refusal is a negative length, because zero is a valid answer: a format 2 file gives it
        // above.
        EXPECT_LT(Length(c.file), 0);
    }
}
