// The effect rule: which effect wins the one channel, and what lastEffect records.
#include "sound/sound.h"
#include "state/appstate.h"
#include "tests/sound/fixture.h"

namespace {

class EffectTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // Long enough to be still playing whenever the next effect comes.
        for (int i = 0; i < SOUND_COUNT; i++)
            WriteWav(Path(kNames[i]), 3.0, 300 + 200 * i);
        Fresh();
    }
    // Effects on, none started yet, the channel silent.
    void Fresh()
    {
        sndPlaySound(nullptr, 0);
        // This replaces the whole state, so the flags, the record and the paths must all be set
        // again.
        app = AppState();
        app.appFlags = AF_WAVE_DEVICE | AF_WAVE_ON;
        app.lastEffect = -1;
        for (int i = 0; i < SOUND_COUNT; i++)
            SetPath(i, Path(kNames[i]));
    }
    static constexpr const char* kNames[] = {"start.wav", "erase.wav", "over.wav"};
    void SetPath(int i, const std::string& path)
    {
        std::snprintf(app.effectPath[i], PATH_SIZE, "%s", path.c_str());
    }
    // Names the sounding effect by its index, "0" to "2", or "none" for silence. The file is
    // looked up among the current paths, so a sound whose path was changed after it started comes
    // back as its file name, which matches no expected index.
    std::string Playing() const
    {
        const std::string file = vt::mm::EffectFile();
        for (int i = 0; i < SOUND_COUNT; i++)
            if (file == app.effectPath[i])
                return std::to_string(i);
        return file.empty() ? "none" : file;
    }
};

}  // namespace

TEST_F(EffectTest, TheSecondEffectWinsOrYieldsByTheRule)
{
    // first, second: which one sounds afterwards, whether the second started anew.
    const struct {
        int first, second;
        int sounding;
        bool restarted;
    } cases[] = {
        {SOUND_START, SOUND_START, SOUND_START, true},
        {SOUND_START, SOUND_ERASE, SOUND_START, false},
        {SOUND_START, SOUND_OVER, SOUND_OVER, true},
        {SOUND_ERASE, SOUND_START, SOUND_START, true},
        {SOUND_ERASE, SOUND_ERASE, SOUND_ERASE, true},
        {SOUND_ERASE, SOUND_OVER, SOUND_OVER, true},
        {SOUND_OVER, SOUND_START, SOUND_START, true},
        {SOUND_OVER, SOUND_ERASE, SOUND_OVER, false},
        {SOUND_OVER, SOUND_OVER, SOUND_OVER, true},
    };
    // The rule behind the table: an erase yields to a start or over sound that is still playing,
    // and each other pair lets the second one interrupt.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        // Silence and an empty record keep the previous row from influencing which effect may
        // start first.
        sndPlaySound(nullptr, 0);
        app.lastEffect = -1;
        PlayEffect(c.first);
        ASSERT_EQ(Playing(), std::to_string(c.first));
        EXPECT_EQ(app.lastEffect, c.first);
        // When both effects are the same, the file name cannot show a restart, so the number of
        // starts is compared as well.
        const int starts = vt::mm::EffectStarts();
        PlayEffect(c.second);
        EXPECT_EQ(Playing(), std::to_string(c.sounding));
        EXPECT_EQ(vt::mm::EffectStarts(), starts + (c.restarted ? 1 : 0));
        EXPECT_EQ(app.lastEffect, c.restarted ? c.second : c.first);
    }
}

TEST_F(EffectTest, AnEraseInterruptsASoundNoEffectStarted)
{
    // Nothing recorded yet: whatever plays is not an effect that must be heard out.
    ASSERT_TRUE(sndPlaySound(app.effectPath[SOUND_START], SND_ASYNC | SND_NODEFAULT));
    // lastEffect is still -1 because the sound was started past PlayEffect. The same file started
    // through PlayEffect would have made the erase yield.
    PlayEffect(SOUND_ERASE);
    EXPECT_EQ(Playing(), "1");
    EXPECT_EQ(app.lastEffect, SOUND_ERASE);
}

TEST_F(EffectTest, AnEraseAfterTheStartSoundHasEndedPlays)
{
    WriteWav(Path("short.wav"), 0.1);
    SetPath(SOUND_START, Path("short.wav"));
    PlayEffect(SOUND_START);
    ASSERT_EQ(Playing(), "0");
    // lastEffect still says SOUND_START when the wait ends, so the erase may play only because the
    // channel has fallen silent. The record alone must not hold it back.
    Pump(2000, nullptr, [] { return !vt::mm::EffectPlaying(); });
    ASSERT_FALSE(vt::mm::EffectPlaying());
    PlayEffect(SOUND_ERASE);
    EXPECT_EQ(Playing(), "1");
    EXPECT_EQ(app.lastEffect, SOUND_ERASE);
}

TEST_F(EffectTest, SwitchedOffOrWithoutADeviceNothingChanges)
{
    // Neither flag, the device alone, and the switch alone: an effect needs both.
    for (NativeUint flags : {NativeUint(0), AF_WAVE_DEVICE, AF_WAVE_ON}) {
        SCOPED_TRACE(flags);
        // An effect that plays is left alone as well.
        app.appFlags = AF_WAVE_DEVICE | AF_WAVE_ON;
        app.lastEffect = -1;
        PlayEffect(SOUND_ERASE);
        ASSERT_EQ(Playing(), "1");
        // The music flags are set in each round to show that they do not stand in for the effect
        // flags.
        app.appFlags = flags | AF_MIDI_ON | AF_MIDI_DEVICE;
        const int starts = vt::mm::EffectStarts();
        // Start and over would normally interrupt the erase, so an unchanged file, record and
        // start count show that the flags stopped them.
        for (int i : {SOUND_START, SOUND_OVER, SOUND_ERASE}) {
            PlayEffect(i);
            EXPECT_EQ(app.lastEffect, SOUND_ERASE);
        }
        EXPECT_EQ(Playing(), "1");
        EXPECT_EQ(vt::mm::EffectStarts(), starts);
        sndPlaySound(nullptr, 0);
    }
}

TEST_F(EffectTest, AMissingFileStopsThePlayingEffectForStartAndOverButNotForErase)
{
    const struct {
        int missing;
        int playing;      // started first
        std::string after;
        int lastEffect;
    } cases[] = {
        {SOUND_START, SOUND_ERASE, "none", SOUND_START},
        {SOUND_OVER, SOUND_START, "none", SOUND_OVER},
        {SOUND_ERASE, SOUND_START, "0", SOUND_START},
        {SOUND_ERASE, SOUND_ERASE, "none", SOUND_ERASE},
        {SOUND_ERASE, -1, "none", SOUND_ERASE},
    };
    const std::string missing = Path("gone.wav");
    // A start or over sound whose file is missing still silences the channel and is recorded. An
    // erase over a start sound yields before its file matters, so "0" plays on. Over another
    // erase, or over silence, it does not yield, so the channel ends up silent and the erase is
    // recorded.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.missing) + " over " + std::to_string(c.playing));
        Fresh();
        if (c.playing >= 0)
            PlayEffect(c.playing);
        // The path is changed only after the first effect has started, because in the row with two
        // erases both use the same entry.
        SetPath(c.missing, missing);
        PlayEffect(c.missing);
        EXPECT_EQ(Playing(), c.after);
        EXPECT_EQ(app.lastEffect, c.lastEffect);
    }
}

TEST_F(EffectTest, AnIndexOutsideTheThreeDoesNothing)
{
    PlayEffect(SOUND_START);
    // One below the first index, one past the last, and one far out. Because -1 also marks an
    // empty record, storing it would wipe out the start sound's entry.
    for (int i : {-1, 3, 1000}) {
        PlayEffect(i);
        EXPECT_EQ(Playing(), "0");
        EXPECT_EQ(app.lastEffect, SOUND_START);
    }
}
