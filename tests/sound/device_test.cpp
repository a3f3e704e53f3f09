// What really reaches the audio device (SDL's disk driver writes the mixed output to a
// file), and a run with no audio device at all.
#include <unistd.h>

#include <cstring>

#include "sound/sound.h"
#include "state/appstate.h"
#include "state/commands.h"
#include "tests/sound/fixture.h"

namespace {

const std::string kData = VT_SOURCE_DIR "/data/";

// The loudest sample of a raw 16-bit output file.
int Peak(const std::string& raw)
{
    int peak = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, raw.data() + i, 2);
        peak = std::max(peak, std::abs(int(s)));
    }
    return peak;
}

class DeviceTest : public SoundFixture {
protected:
    // Opens the disk device writing to a fresh file, runs what, lets it sound for ms and
    // closes the device: the file then holds everything mixed.
    std::string Record(const char* name, int ms, void (*what)())
    {
        const std::string file = Path(name);
        vt::mm::Shutdown();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        char answer[8] = "";
        mciSendStringA("capability waveaudio can play wait", answer, sizeof answer, nullptr);
        EXPECT_STREQ(answer, "true");
        if (what)
            what();
        usleep(ms * 1000);
        vt::mm::Shutdown();
        return ReadFile(file);
    }
};

}  // namespace

TEST_F(DeviceTest, TheEffectsAndTheMusicReallySound)
{
    const std::string quiet = Record("quiet.raw", 250, nullptr);
    EXPECT_GT(quiet.size(), 10000u);
    EXPECT_EQ(Peak(quiet), 0);

    const std::string effect = Record("effect.raw", 600, [] {
        ASSERT_TRUE(sndPlaySoundA((kData + "VT_START.WAV").c_str(), SND_ASYNC | SND_NODEFAULT));
    });
    EXPECT_GT(Peak(effect), 4000);

    const std::string music = Record("music.raw", 1000, [] {
        const std::string open = "open " + kData + "PAPYRUS.MID type sequencer alias vitr_mid";
        ASSERT_EQ(mciSendStringA(open.c_str(), nullptr, 0, nullptr), 0u);
        ASSERT_EQ(mciSendStringA("play vitr_mid", nullptr, 0, nullptr), 0u);
    });
    EXPECT_GT(Peak(music), 2000);
}

TEST_F(DeviceTest, WithoutAnAudioDeviceEverythingAnswersCannotPlay)
{
    vt::mm::Shutdown();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    char answer[8] = "x";
    EXPECT_NE(mciSendStringA("capability waveaudio can play wait", answer, sizeof answer, nullptr), 0u);
    EXPECT_STREQ(answer, "");
    EXPECT_FALSE(sndPlaySoundA((kData + "VT_START.WAV").c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_FALSE(vt::mm::EffectPlaying());

    // The sound module on top: the item is greyed and every call is harmless.
    app = AppState();
    app.hMainMenu = reinterpret_cast<HMENU>(0x6160);
    app.hFrameWnd = reinterpret_cast<HWND>(0x5150);
    app.appFlags = AF_MIDI_ON | AF_WAVE_ON | AF_WAVE_DEVICE;
    app.lastEffect = -1;
    std::snprintf(app.musicPath, PATH_SIZE, "%sPAPYRUS.MID", kData.c_str());
    OpenMusic();
    EXPECT_FALSE(app.appFlags & AF_MIDI_DEVICE);
    ASSERT_EQ(doubles.menuCalls.size(), 1u);
    EXPECT_EQ(doubles.menuCalls[0].id, IDM_MUSIC);
    EXPECT_EQ(doubles.menuCalls[0].flags, UINT(MF_GRAYED));
    StartMusic();
    PauseMusic(1);
    PauseMusic(0);
    StopMusic();
    CloseMusic();
    EXPECT_FALSE(app.appFlags & AF_MIDI_PLAYING);
    std::snprintf(app.effectPath[SOUND_START], PATH_SIZE, "%sVT_START.WAV", kData.c_str());
    PlayEffect(SOUND_START);
    EXPECT_FALSE(vt::mm::EffectPlaying());
}
