// The sounds delivered beside the program: made by tools/make-sounds.py, in the formats and
// lengths the game expects, and playable.
#include <cstring>

#include "tests/sound/fixture.h"

namespace {

const std::string kData = VT_SOURCE_DIR "/data/";

// Reads a little-endian number by starting at its highest byte and shifting down: the bytes 22 56
// 00 00 (hex) give 0x5622, which is 22050. The cast to unsigned char keeps bytes from 0x80 up from
// being sign-extended. The caller must make sure that at + bytes lies within the string.
uint32_t Le(const std::string& s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

}  // namespace

using DataTest = SoundFixture;

TEST_F(DataTest, TheCommittedSoundsAreWhatTheGeneratorMakes)
{
    const std::string command =
        "python3 '" VT_SOURCE_DIR "/tools/make-sounds.py' '" + dir.string() + "'";
    // A generator that fails ends the test here, before any of its output is compared.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"VT_START.WAV", "VT_ERASE.WAV", "VT_OVER.WAV", "PAPYRUS.MID"}) {
        SCOPED_TRACE(name);
        const std::string made = ReadFile(Path(name));
        // Two empty strings would compare equal, so the generated file must have content for the
        // next check to mean anything.
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == ReadFile(kData + name));
    }
}

TEST_F(DataTest, TheEffectsAreShortMonoPcmWaves)
{
    const struct {
        const char* name;
        double minSeconds, maxSeconds;
    } cases[] = {
        {"VT_START.WAV", 0.35, 0.8},
        {"VT_ERASE.WAV", 0.08, 0.25},
        {"VT_OVER.WAV", 0.7, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string w = ReadFile(kData + c.name);
        // The fixed offsets below need the plain 44-byte header: 12 bytes of RIFF, 24 of the
        // format chunk and 8 of the data chunk's head. A shorter file would put those reads out of
        // range, so the test stops here.
        ASSERT_GE(w.size(), 44u);
        EXPECT_EQ(w.substr(0, 4), "RIFF");
        EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Le(w, 20, 2), 1u);   // PCM
        EXPECT_EQ(Le(w, 22, 2), 1u);   // mono
        const uint32_t rate = Le(w, 24, 4);
        EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
        EXPECT_EQ(Le(w, 34, 2), 16u);
        EXPECT_EQ(w.substr(36, 4), "data");
        const uint32_t bytes = Le(w, 40, 4);
        // The samples must run to the end of the file, with no further chunk after them.
        ASSERT_EQ(bytes, w.size() - 44);
        // Two bytes per mono sample: 22050 bytes at 22050 Hz are 0.5 seconds.
        const double seconds = bytes / 2.0 / rate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        // Samples are widened to int before abs, so -32768 gives 32768 without overflow and fails
        // the upper limit.
        int peak = 0;
        for (size_t i = 44; i + 1 < w.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(Le(w, i, 2)))));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);  // no clipping
        EXPECT_TRUE(sndPlaySoundA((kData + c.name).c_str(), SND_ASYNC | SND_NODEFAULT));
        EXPECT_TRUE(vt::mm::EffectPlaying());
    }
}

TEST_F(DataTest, TheTuneIsAFormatOneGeneralMidiFileOfAboutAMinute)
{
    const std::string m = ReadFile(kData + "PAPYRUS.MID");
    // The header chunk is 14 bytes long. Its numbers are big-endian, unlike those of the waves, so
    // Le does not serve here.
    ASSERT_GE(m.size(), 14u);
    EXPECT_LT(m.size(), 16384u);
    EXPECT_EQ(m.substr(0, 4), "MThd");
    EXPECT_EQ((uint8_t(m[8]) << 8) | uint8_t(m[9]), 1);  // Format 1
    const int tracks = (uint8_t(m[10]) << 8) | uint8_t(m[11]);
    EXPECT_GE(tracks, 2);  // melody, accompaniment, maybe drums
    EXPECT_LE(tracks, 3);
    const double seconds =
        vt::mm::MidiLength(reinterpret_cast<const unsigned char*>(m.data()), m.size());
    EXPECT_GE(seconds, 40.0);
    EXPECT_LE(seconds, 90.0);
    const std::string open = "open " + kData + "PAPYRUS.MID type sequencer alias vitr_mid";
    ASSERT_EQ(mciSendStringA(open.c_str(), nullptr, 0, nullptr), 0u);
    EXPECT_EQ(mciSendStringA("play vitr_mid", nullptr, 0, nullptr), 0u);
    EXPECT_TRUE(vt::mm::MusicSounding());
    mciSendStringA("close vitr_mid", nullptr, 0, nullptr);
}
