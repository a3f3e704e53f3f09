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

std::string Ask(const char* command)
{
    char answer[8] = "";
    mciSendStringA(command, answer, sizeof answer, nullptr);
    return answer;
}

MCIERROR Mci(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, nullptr); }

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

// Debian's General MIDI fonts, the small one and the full one: with each the tune really
// sounds, every half second of it, and the layer reads it from that font.
TEST_F(DeviceTest, TheMusicSoundsWithEachGeneralMidiFont)
{
    const std::string fonts[] = {VT_SOUNDFONT, VT_FLUIDR3_SOUNDFONT};
    for (const std::string& font : fonts)
        if (access(font.c_str(), R_OK) != 0)
            GTEST_SKIP() << font << " is not installed";
    const auto holdsOpen = [](const std::string& font) {
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
            if (std::filesystem::equivalent(std::filesystem::read_symlink(fd.path(), ec), font, ec))
                return true;
        return false;
    };
    for (const std::string& font : fonts) {
        SCOPED_TRACE(font);
        vt::mm::SetSoundFont(font);
        const std::string file = Path("music.raw");
        vt::mm::Shutdown();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        ASSERT_EQ(Mci("open " + kData + "PAPYRUS.MID type sequencer alias vitr_mid"), 0u);
        ASSERT_EQ(Mci("play vitr_mid"), 0u);
        Pump(2500, nullptr);
        EXPECT_TRUE(holdsOpen(font));
        vt::mm::Shutdown();
        const std::string raw = ReadFile(file);
        size_t first = 0;
        while (first + 1 < raw.size() && raw[first] == 0 && raw[first + 1] == 0)
            first += 2;
        constexpr size_t HALF_SECOND = 44100 * 4 / 2;  // 16-bit stereo frames
        ASSERT_GE(raw.size(), first + 4 * HALF_SECOND);
        for (int half = 0; half < 4; half++) {
            SCOPED_TRACE(half);
            EXPECT_GT(Peak(raw.substr(first + half * HALF_SECOND, HALF_SECOND)), 1000);
        }
    }
}

TEST_F(DeviceTest, TheDevicePausesWhileNothingSoundsAndTheNextEffectStartsWhole)
{
    const std::string file = Path("pause.raw");
    vt::mm::Shutdown();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    WriteWav(Path("blip.wav"), 0.1, 500);
    WriteWav(Path("tone.wav"), 0.3, 700);
    WriteMidi(Path("tune.mid"), 20.0);
    // A shorter wait than the program's, to keep the test short.
    vt::mm::SetQuietTime(400);
    struct Restore {
        ~Restore()
        {
            vt::mm::SetQuietTime(0);
            alarm(0);
        }
    } restore;
    alarm(60);  // a device left paused would hold up its closing for ever: the test ends instead
    const auto paused = [] { return vt::mm::AudioPaused(); };
    const auto size = [&] { return std::filesystem::file_size(file); };

    // Open with nothing to play, after an effect, after the music is paused or stopped.
    EXPECT_EQ(Ask("capability waveaudio can play wait"), "true");
    EXPECT_FALSE(paused());
    Pump(3000, nullptr, paused);
    EXPECT_TRUE(paused());
    ASSERT_TRUE(sndPlaySoundA(Path("blip.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_FALSE(paused());
    Pump(250, nullptr);
    EXPECT_FALSE(paused());  // a moment of quiet between sounds is no pause
    // Another effect: the quiet time runs from its end, not from the first one's.
    ASSERT_TRUE(sndPlaySoundA(Path("blip.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    Pump(350, nullptr);
    EXPECT_FALSE(paused());
    Pump(3000, nullptr, paused);
    EXPECT_TRUE(paused());
    ASSERT_EQ(Mci("open " + Path("tune.mid") + " type sequencer alias vitr_mid"), 0u);
    for (const char* halt : {"pause vitr_mid", "stop vitr_mid"}) {
        SCOPED_TRACE(halt);
        ASSERT_EQ(Mci("play vitr_mid"), 0u);
        // An effect that ends under the music: the quiet time after it passes, the music
        // goes on sounding.
        ASSERT_TRUE(sndPlaySoundA(Path("blip.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
        Pump(1500, nullptr);
        EXPECT_FALSE(paused());
        Mci(halt);
        Pump(3000, nullptr, paused);
        EXPECT_TRUE(paused());
    }

    // The music rewound while paused: the device stays paused, and the next play sounds.
    ASSERT_EQ(Mci("seek vitr_mid to start"), 0u);
    Pump(800, nullptr);
    EXPECT_TRUE(paused());

    // Paused, nothing is mixed at all.
    const auto held = size();
    Pump(300, nullptr);
    EXPECT_EQ(size(), held);

    // The effect after the pause sounds from its first sample: all of its 0.3 s.
    ASSERT_TRUE(sndPlaySoundA(Path("tone.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    Pump(700, nullptr);
    Pump(3000, nullptr, paused);
    EXPECT_TRUE(paused());
    vt::mm::Shutdown();  // closes the paused device
    const std::string raw = ReadFile(file).substr(held);
    size_t first = std::string::npos, last = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, raw.data() + i, 2);
        if (s != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_NE(first, std::string::npos);
    const double seconds = (last - first) / 4.0 / 44100;  // 16-bit stereo frames
    EXPECT_NEAR(seconds, 0.3, 0.002);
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
