// The MIDI sequencer's sound: FluidSynth renders the tune into the mixer's music stream.
// One synthesizer serves the whole run; its soundfont is read once, and a preset's samples
// only when a tune uses it, which keeps opening a tune fast (the frame opens its music
// before it is first shown). The audio thread renders under `lock`; everything else runs on
// the UI thread.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "platform/mm/internal.h"

namespace vt::mm {

namespace {

constexpr int PLAYER_CHANNELS = 16;
constexpr int PARKING_CHANNELS = 16;  // keep the presets a tune uses selected, so loaded

std::string soundFont = VT_SOUNDFONT;

struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int fontId = -1;
    bool failed = false;
};
Synth fs;

std::mutex lock;  // the player and the flags below, between the threads
fluid_player_t* player = nullptr;
std::vector<unsigned char> tune;  // the open tune's bytes, for a rewind
bool running = false;
bool ended = false;
unsigned long long frames = 0;      // rendered since the start of the tune
unsigned long long endFrames = 0;   // the tune's length; 0: the player says when
int rate = 44100;
int channels = 2;
std::vector<short> scratch;

// The music stream of the mixer, on the audio thread.
void SDLCALL Render(void*, Uint8* stream, int len)
{
    std::lock_guard<std::mutex> g(lock);
    const int count = len / static_cast<int>(sizeof(short) * channels);
    if (!player || !running || ended || count <= 0) {
        SDL_memset(stream, 0, len);
        return;
    }
    int todo = count;
    if (endFrames && frames + todo > endFrames)
        todo = static_cast<int>(endFrames - frames);
    scratch.resize(static_cast<size_t>(todo) * 2);
    if (todo > 0)
        fluid_synth_write_s16(fs.synth, todo, scratch.data(), 0, 2, scratch.data(), 1, 2);
    short* out = reinterpret_cast<short*>(stream);
    for (int i = 0; i < count; i++)
        for (int c = 0; c < channels; c++)
            out[i * channels + c] = i < todo ? (channels == 1 ? static_cast<short>((scratch[2 * i] + scratch[2 * i + 1]) / 2)
                                                              : (c < 2 ? scratch[2 * i + c] : 0))
                                             : 0;
    frames += todo;
    if ((endFrames && frames >= endFrames) || fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) {
        ended = true;
        MusicEndReached();
    }
}

bool MakeSynth()
{
    if (fs.synth)
        return true;
    if (fs.failed)
        return false;
    fs.failed = true;
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fs.settings = new_fluid_settings();
    if (!fs.settings)
        return false;
    fluid_settings_setnum(fs.settings, "synth.sample-rate", rate);
    fluid_settings_setint(fs.settings, "synth.midi-channels", PLAYER_CHANNELS + PARKING_CHANNELS);
    fluid_settings_setint(fs.settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setnum(fs.settings, "synth.gain", 0.8);
    // A rewind must not reset the programs: that would unload their samples.
    fluid_settings_setint(fs.settings, "player.reset-synth", 0);
    fs.synth = new_fluid_synth(fs.settings);
    if (!fs.synth)
        return false;
    fs.fontId = fluid_synth_sfload(fs.synth, soundFont.c_str(), 1);
    if (fs.fontId == FLUID_FAILED) {
        delete_fluid_synth(fs.synth);
        fs.synth = nullptr;
        return false;
    }
    fs.failed = false;
    return true;
}

// A new player for the open tune, at its start. The caller holds the lock.
bool NewPlayer()
{
    if (player)
        delete_fluid_player(player);
    player = new_fluid_player(fs.synth);
    if (!player)
        return false;
    if (fluid_player_add_mem(player, tune.data(), tune.size()) != FLUID_OK) {
        delete_fluid_player(player);
        player = nullptr;
        return false;
    }
    frames = 0;
    ended = false;
    running = false;
    return true;
}

}  // namespace

void StartSynthOutput(int deviceRate, int deviceChannels)
{
    rate = deviceRate;
    channels = deviceChannels;
    Mix_HookMusic(Render, nullptr);
}

void StopSynth()
{
    Mix_HookMusic(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> g(lock);
        if (player)
            delete_fluid_player(player);
        player = nullptr;
        tune.clear();
        running = false;
    }
    if (fs.synth)
        delete_fluid_synth(fs.synth);
    if (fs.settings)
        delete_fluid_settings(fs.settings);
    fs = Synth();
}

void SetSoundFont(const std::string& path) { soundFont = path; }

bool SynthOpen(const unsigned char* data, size_t size, double seconds,
               const std::vector<std::pair<int, int>>& programs)
{
    if (!MakeSynth())
        return false;
    // Park every preset the tune selects on a channel of its own: its samples load now, on
    // this thread, and stay while the tune is open.
    std::set<std::pair<int, int>> presets;
    for (const auto& [channel, program] : programs)
        presets.insert({channel == 9 ? 128 : 0, program});
    int parked = PLAYER_CHANNELS;
    for (const auto& [bank, program] : presets) {
        if (parked == PLAYER_CHANNELS + PARKING_CHANNELS)
            break;
        fluid_synth_program_select(fs.synth, parked++, fs.fontId, bank, program);
    }
    for (; parked < PLAYER_CHANNELS + PARKING_CHANNELS; parked++)
        fluid_synth_unset_program(fs.synth, parked);

    std::lock_guard<std::mutex> g(lock);
    fluid_synth_all_sounds_off(fs.synth, -1);
    tune.assign(data, data + size);
    endFrames = seconds > 0 ? static_cast<unsigned long long>(seconds * rate) : 0;
    if (!NewPlayer()) {
        tune.clear();
        return false;
    }
    return true;
}

void SynthClose()
{
    std::lock_guard<std::mutex> g(lock);
    if (player)
        delete_fluid_player(player);
    player = nullptr;
    tune.clear();
    running = false;
    if (fs.synth)
        fluid_synth_all_sounds_off(fs.synth, -1);
}

void SynthRewind()
{
    std::lock_guard<std::mutex> g(lock);
    if (!player)
        return;
    fluid_synth_all_sounds_off(fs.synth, -1);
    NewPlayer();
}

void SynthRun(bool on)
{
    std::lock_guard<std::mutex> g(lock);
    if (!player)
        return;
    if (on && !running && frames == 0 && !ended)
        fluid_player_play(player);
    running = on;
}

bool SynthEnded()
{
    std::lock_guard<std::mutex> g(lock);
    return ended;
}

bool MusicSounding()
{
    std::lock_guard<std::mutex> g(lock);
    return player && running && !ended;
}

double MusicSecondsPlayed()
{
    std::lock_guard<std::mutex> g(lock);
    return static_cast<double>(frames) / rate;
}

}  // namespace vt::mm
