// The MIDI sequencer's sound: FluidSynth renders the tune into the mixer's music stream.
// One synthesizer serves the whole run. The frame opens its music before it is first shown,
// so opening a tune only checks the soundfont's outline; the synthesizer, the soundfont and
// the samples of the tune's presets are loaded when the tune first plays. The synthesizer
// reads a General MIDI font with only the presets the tune can select (presets.cpp), and is
// made again for a later tune that selects others. The audio thread renders under `lock`;
// everything else runs on the UI thread.

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/messages.h"
#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {

constexpr int PLAYER_CHANNELS = 16;
constexpr int PARKING_CHANNELS = 16;  // keep the presets a tune uses selected, so loaded
constexpr int POLYPHONY = 64;

}  // namespace

std::string FindSoundFont(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        struct stat st;
        if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return paths.empty() ? std::string() : paths.back();
}

namespace {

// The system's chosen General MIDI font where the build names one and it is there (Debian's
// default-GM.sf2, a link the font packages set), else the build's own font.
std::string soundFont = FindSoundFont({VT_SOUNDFONT_ALTERNATIVE, VT_SOUNDFONT});

struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int fontId = -1;
    bool failed = false;
    bool allPresets = true;  // the font was read whole; else only these program numbers
    std::set<int> programs;
};
Synth fs;

std::mutex lock;  // the player and the flags below, between the threads
fluid_player_t* player = nullptr;
std::vector<unsigned char> tune;  // the open tune's bytes, for a rewind
std::vector<std::pair<int, int>> tunePrograms;  // its (channel, program) selections
bool running = false;
bool ended = false;
unsigned long long frames = 0;      // rendered since the start of the tune
unsigned long long endFrames = 0;   // the tune's length; 0: the player says when
int rate = 44100;         // the device's
int channels = 2;
bool hooked = false;      // the mixer's music stream is ours
std::vector<short> scratch;

// The synthesizer renders at half the device's rate where that rate is even and high (our
// tune has nothing above a quarter of it: its energy there is 60 dB down), which halves its
// cost; a six-tap interpolator doubles the rate again, its stereo frames pushed one by one.
constexpr int MIN_HALVED_RATE = 32000;
int factor = 1;
struct Upsampler {
    short history[6][2] = {};  // the last six synthesizer frames, oldest first
    short pending[2] = {};     // the second output frame of the last, when it did not fit
    bool hasPending = false;

    void Reset() { *this = Upsampler(); }

    // Takes one synthesizer frame and gives two output frames: the one three frames back and
    // the point halfway to the next.
    void Push(const short* in, short* even, short* odd)
    {
        std::memmove(history[0], history[1], sizeof history - sizeof history[0]);
        history[5][0] = in[0];
        history[5][1] = in[1];
        for (int c = 0; c < 2; c++) {
            even[c] = history[2][c];
            const int mid = 3 * history[0][c] - 25 * history[1][c] + 150 * history[2][c] +
                            150 * history[3][c] - 25 * history[4][c] + 3 * history[5][c];
            odd[c] = static_cast<short>(std::clamp(mid / 256, -32768, 32767));
        }
    }
};
Upsampler up;
std::vector<short> halfRate;  // the synthesizer's frames of one callback

// Fills todo stereo frames of the device's rate from the synthesizer.
void Synthesize(short* out, int todo)
{
    if (factor == 1) {
        Lib().fluid_synth_write_s16(fs.synth, todo, out, 0, 2, out, 1, 2);
        return;
    }
    int made = 0;
    if (up.hasPending && todo > 0) {
        out[0] = up.pending[0];
        out[1] = up.pending[1];
        up.hasPending = false;
        made = 1;
    }
    const int need = (todo - made + 1) / 2;
    halfRate.resize(static_cast<size_t>(need) * 2);
    short* in = halfRate.data();
    Lib().fluid_synth_write_s16(fs.synth, need, in, 0, 2, in, 1, 2);
    for (int i = 0; i < need; i++) {
        short frame[2] = {in[2 * i], in[2 * i + 1]};
        short even[2], odd[2];
        up.Push(frame, even, odd);
        out[2 * made] = even[0];
        out[2 * made + 1] = even[1];
        made++;
        if (made < todo) {
            out[2 * made] = odd[0];
            out[2 * made + 1] = odd[1];
            made++;
        } else {
            up.pending[0] = odd[0];
            up.pending[1] = odd[1];
            up.hasPending = true;
        }
    }
}

// The music stream of the mixer, on the audio thread.
void SDLCALL Render(void*, Uint8* stream, int len)
{
    std::lock_guard<std::mutex> g(lock);
    const int count = len / static_cast<int>(sizeof(short) * channels);
    if (!player || !running || ended || count <= 0) {
        std::memset(stream, 0, len);
        return;
    }
    int todo = count;
    if (endFrames && frames + todo > endFrames)
        todo = static_cast<int>(endFrames - frames);
    short* out = reinterpret_cast<short*>(stream);
    if (channels == 2) {
        // The device's own layout: straight into its buffer.
        if (todo > 0)
            Synthesize(out, todo);
        std::memset(out + 2 * todo, 0, sizeof(short) * 2 * size_t(count - todo));
    } else {
        scratch.resize(static_cast<size_t>(todo) * 2 + 2);
        if (todo > 0)
            Synthesize(scratch.data(), todo);
        for (int i = 0; i < count; i++)
            for (int c = 0; c < channels; c++)
                out[i * channels + c] =
                    i >= todo      ? 0
                    : channels == 1 ? static_cast<short>((scratch[2 * i] + scratch[2 * i + 1]) / 2)
                    : c < 2         ? scratch[2 * i + c]
                                    : 0;
    }
    frames += todo;
    if ((endFrames && frames >= endFrames) || Lib().fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) {
        ended = true;
        MusicEndReached();
        SoundMayHaveEnded();
    }
}

// The soundfont is opened once per run. The synthesizer reads it through handles of its own
// over that one descriptor: it goes back to the file for the samples of every preset a tune
// selects, on whichever thread selects it.
int fontFd = -1;

int FontFd()
{
    if (fontFd < 0)
        fontFd = OpenSoundFile(soundFont.c_str()).fd;
    return fontFd;
}

// What the synthesizer reads as the soundfont: the file, or the file with its pdta list
// replaced by a cut-down one (its RIFF header then tells the new length).
struct FontView {
    uint64_t pdtaAt = 0, pdtaEnd = 0;  // the file's pdta list, from its "LIST"
    std::vector<unsigned char> pdta;   // its replacement, a whole list; empty: the file itself
    unsigned char riff[12] = {};
};
FontView view;

void CloseFont()
{
    if (fontFd >= 0)
        close(fontFd);
    fontFd = -1;
    view = FontView();
}

bool ReadAt(uint64_t at, void* buf, size_t count)
{
    size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fontFd, static_cast<char*>(buf) + got, count - got, off_t(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

uint64_t FontSize()
{
    struct stat st;
    return fstat(fontFd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

uint64_t ViewSize()
{
    const uint64_t file = FontSize();
    return view.pdta.empty() ? file : file - (view.pdtaEnd - view.pdtaAt) + view.pdta.size();
}

// Reads the view: the header, the file before the pdta list, the new list, the file after it.
bool ViewRead(uint64_t at, void* buf, size_t count)
{
    if (view.pdta.empty())
        return ReadAt(at, buf, count);
    auto* out = static_cast<unsigned char*>(buf);
    const uint64_t listEnd = view.pdtaAt + view.pdta.size();
    while (count > 0) {
        size_t n;
        if (at < sizeof view.riff) {
            n = std::min<size_t>(count, sizeof view.riff - at);
            std::memcpy(out, view.riff + at, n);
        } else if (at < view.pdtaAt) {
            n = size_t(std::min<uint64_t>(count, view.pdtaAt - at));
            if (!ReadAt(at, out, n))
                return false;
        } else if (at < listEnd) {
            n = size_t(std::min<uint64_t>(count, listEnd - at));
            std::memcpy(out, view.pdta.data() + (at - view.pdtaAt), n);
        } else {
            n = count;
            if (!ReadAt(at - listEnd + view.pdtaEnd, out, n))
                return false;
        }
        out += n;
        at += n;
        count -= n;
    }
    return true;
}

// A handle of the synthesizer's on the soundfont: its place, and a window of the file it reads
// from (the synthesizer reads its records a few bytes at a time).
struct FontReader {
    static constexpr size_t WINDOW = 64 << 10;
    uint64_t at = 0;
    uint64_t windowAt = 0;
    std::vector<unsigned char> window;
};

void* FontOpen(const char* path)
{
    if (!path || path != soundFont || FontFd() < 0)
        return nullptr;
    return new FontReader;
}

int FontRead(void* buf, fluid_long_long_t count, void* handle)
{
    auto* r = static_cast<FontReader*>(handle);
    if (count < 0)
        return FLUID_FAILED;
    const size_t n = size_t(count);
    const bool inside = r->at >= r->windowAt && r->at + n <= r->windowAt + r->window.size();
    if (!inside && n < FontReader::WINDOW) {
        const uint64_t size = ViewSize();
        const size_t fill = size_t(std::min<uint64_t>(FontReader::WINDOW, size > r->at ? size - r->at : 0));
        r->window.resize(fill);
        r->windowAt = r->at;
        if (fill < n || !ViewRead(r->at, r->window.data(), fill)) {
            r->window.clear();
            return FLUID_FAILED;
        }
    }
    if (r->at >= r->windowAt && r->at + n <= r->windowAt + r->window.size())
        std::memcpy(buf, r->window.data() + (r->at - r->windowAt), n);
    else if (!ViewRead(r->at, buf, n))
        return FLUID_FAILED;
    r->at += n;
    return FLUID_OK;
}

int FontSeek(void* handle, fluid_long_long_t offset, int origin)
{
    auto* r = static_cast<FontReader*>(handle);
    const long long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? (long long)r->at
                         : origin == SEEK_END ? (long long)ViewSize() : -1;
    if (base < 0 || base + offset < 0 || uint64_t(base + offset) > ViewSize())
        return FLUID_FAILED;
    r->at = uint64_t(base + offset);
    return FLUID_OK;
}

int FontClose(void* handle)
{
    delete static_cast<FontReader*>(handle);
    return FLUID_OK;
}

fluid_long_long_t FontTell(void* handle) { return (fluid_long_long_t) static_cast<FontReader*>(handle)->at; }

// What the outline of a soundfont file says before it is loaded.
enum class Outline { Whole, Damaged, Other };

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void PutLe32(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A SoundFont 2 is whole when its RIFF form fits the file and holds the INFO, sdta and pdta
// lists, and the preset data has its nine record chunks in order, each a whole number of
// records. Other RIFF forms are left to the synthesizer to judge.
Outline LookAtSoundFont()
{
    if (FontFd() < 0)
        return Outline::Damaged;
    unsigned char head[12];
    if (!ReadAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0)
        return Outline::Damaged;
    if (std::memcmp(head + 8, "sfbk", 4) != 0)
        return Outline::Other;
    const uint64_t end = 8 + uint64_t(Le32(head + 4));
    if (end > FontSize())
        return Outline::Damaged;
    static const struct {
        const char* id;
        uint32_t record;
    } pdta[] = {{"phdr", 38}, {"pbag", 4}, {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                {"ibag", 4},  {"imod", 10}, {"igen", 4}, {"shdr", 46}};
    bool info = false, sdta = false, presets = false;
    for (uint64_t at = 12; at + 12 <= end;) {
        unsigned char list[12];
        if (!ReadAt(at, list, 12) || std::memcmp(list, "LIST", 4) != 0)
            return Outline::Damaged;
        const uint64_t listEnd = at + 8 + Le32(list + 4);
        if (listEnd > end || listEnd < at + 12)
            return Outline::Damaged;
        if (std::memcmp(list + 8, "INFO", 4) == 0) {
            info = true;
        } else if (std::memcmp(list + 8, "sdta", 4) == 0) {
            sdta = true;
        } else if (std::memcmp(list + 8, "pdta", 4) == 0) {
            uint64_t sub = at + 12;
            for (const auto& want : pdta) {
                unsigned char chunk[8];
                if (sub + 8 > listEnd || !ReadAt(sub, chunk, 8) || std::memcmp(chunk, want.id, 4) != 0)
                    return Outline::Damaged;
                const uint32_t size = Le32(chunk + 4);
                if (size < want.record || size % want.record != 0 || sub + 8 + size > listEnd)
                    return Outline::Damaged;
                sub += 8 + size;
            }
            presets = true;
            view.pdtaAt = at;
            view.pdtaEnd = listEnd;
        }
        at = listEnd + (listEnd & 1);
    }
    return info && sdta && presets ? Outline::Whole : Outline::Damaged;
}

void SynthLog(int level, const char* message, void*)
{
    LibraryMessage("FluidSynth", level == FLUID_WARN ? "warning" : "error", message);
}

bool MakeSynth()
{
    if (fs.synth)
        return true;
    if (fs.failed)
        return false;
    fs.failed = true;
    // The synthesizer's messages can come for every event or every loop of a tune.
    Lib().fluid_set_log_function(FLUID_PANIC, SynthLog, nullptr);
    Lib().fluid_set_log_function(FLUID_ERR, SynthLog, nullptr);
    Lib().fluid_set_log_function(FLUID_WARN, SynthLog, nullptr);
    Lib().fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    Lib().fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fs.settings = Lib().new_fluid_settings();
    if (!fs.settings)
        return false;
    factor = rate % 2 == 0 && rate >= MIN_HALVED_RATE ? 2 : 1;
    up.Reset();
    Lib().fluid_settings_setnum(fs.settings, "synth.sample-rate", rate / factor);
    // Enough voices for a tune of a few parts and their release tails; the synthesizer's
    // default of 256 costs memory the tune never uses.
    Lib().fluid_settings_setint(fs.settings, "synth.polyphony", POLYPHONY);
    Lib().fluid_settings_setint(fs.settings, "synth.midi-channels", PLAYER_CHANNELS + PARKING_CHANNELS);
    Lib().fluid_settings_setint(fs.settings, "synth.dynamic-sample-loading", 1);
    Lib().fluid_settings_setnum(fs.settings, "synth.gain", 0.8);
    // A rewind must not reset the programs: that would unload their samples.
    Lib().fluid_settings_setint(fs.settings, "player.reset-synth", 0);
    fs.synth = Lib().new_fluid_synth(fs.settings);
    if (!fs.synth)
        return false;
    if (fluid_sfloader_t* loader = Lib().new_fluid_defsfloader(fs.settings)) {
        Lib().fluid_sfloader_set_callbacks(loader, FontOpen, FontRead, FontSeek, FontTell, FontClose);
        Lib().fluid_synth_add_sfloader(fs.synth, loader);  // tried before the synthesizer's own
    }
    fs.fontId = Lib().fluid_synth_sfload(fs.synth, soundFont.c_str(), 1);
    if (fs.fontId == FLUID_FAILED) {
        Lib().delete_fluid_synth(fs.synth);
        fs.synth = nullptr;
        return false;
    }
    fs.failed = false;
    return true;
}

// The program numbers a tune selects.
std::set<int> ProgramsOf(const std::vector<std::pair<int, int>>& selections)
{
    std::set<int> programs;
    for (const auto& selection : selections)
        programs.insert(selection.second);
    return programs;
}

// Cuts the font's preset data down to what a tune of these programs can select, when the font
// is a whole SoundFont 2 whose records hold together; otherwise the synthesizer reads it all.
void ChoosePresets(const std::set<int>& programs)
{
    view.pdta.clear();
    fs.allPresets = true;
    fs.programs.clear();
    if (view.pdtaEnd <= view.pdtaAt + 12)
        return;
    std::vector<unsigned char> list(size_t(view.pdtaEnd - view.pdtaAt));
    if (!ReadAt(view.pdtaAt, list.data(), list.size()) || !ReadAt(0, view.riff, sizeof view.riff))
        return;
    const std::vector<unsigned char> kept = KeepPresets(list.data() + 12, list.size() - 12, programs);
    if (kept.empty())
        return;
    list.resize(12);
    PutLe32(list.data() + 4, kept.size() + 4);
    list.insert(list.end(), kept.begin(), kept.end());
    view.pdta = std::move(list);
    PutLe32(view.riff + 4, ViewSize() - 8);
    fs.allPresets = false;
    fs.programs = programs;
}

void DeleteSynth()
{
    if (fs.synth)
        Lib().delete_fluid_synth(fs.synth);
    if (fs.settings)
        Lib().delete_fluid_settings(fs.settings);
    fs = Synth();
}

// The helpers below are called with the lock held.
void DeletePlayer()
{
    if (player)
        Lib().delete_fluid_player(player);
    player = nullptr;
}

// The open tune at its start, not running.
void AtStart()
{
    frames = 0;
    up.Reset();
    ended = false;
    running = false;
}

// No tune open, nor a player of one.
void CloseTune()
{
    DeletePlayer();
    tune.clear();
    tunePrograms.clear();
    running = false;
}

// A new player for the open tune, at its start.
bool NewPlayer()
{
    DeletePlayer();
    player = Lib().new_fluid_player(fs.synth);
    if (!player)
        return false;
    if (Lib().fluid_player_add_mem(player, tune.data(), tune.size()) != FLUID_OK) {
        DeletePlayer();
        return false;
    }
    AtStart();
    return true;
}

}  // namespace

void StartSynthOutput(int deviceRate, int deviceChannels)
{
    // A synthesizer made before the device opened (promised, in the format asked for) is
    // made again for another rate.
    if (deviceRate != rate) {
        DeleteSynth();
        endFrames = endFrames * static_cast<unsigned long long>(deviceRate) / static_cast<unsigned long long>(rate);
    }
    rate = deviceRate;
    channels = deviceChannels;
    Lib().Mix_HookMusic(Render, nullptr);
    hooked = true;
}

void StopSynth()
{
    if (hooked)
        Lib().Mix_HookMusic(nullptr, nullptr);
    hooked = false;
    {
        std::lock_guard<std::mutex> g(lock);
        CloseTune();
    }
    DeleteSynth();
    CloseFont();
}

void SetSoundFont(const std::string& path)
{
    soundFont = path;
    CloseFont();
}

bool SynthOpen(const unsigned char* data, size_t size, double seconds,
               const std::vector<std::pair<int, int>>& programs)
{
    if (fs.failed)
        return false;
    if (!fs.synth) {
        const Outline outline = LookAtSoundFont();
        if (outline == Outline::Damaged || (outline == Outline::Other && !MakeSynth()))
            return false;
    }
    std::lock_guard<std::mutex> g(lock);
    DeletePlayer();
    if (fs.synth && !fs.allPresets) {
        // A synthesizer read for another tune's presets is made again when this one plays.
        const std::set<int> wanted = ProgramsOf(programs);
        if (!std::includes(fs.programs.begin(), fs.programs.end(), wanted.begin(), wanted.end()))
            DeleteSynth();
    }
    if (fs.synth)
        Lib().fluid_synth_all_sounds_off(fs.synth, -1);
    tune.assign(data, data + size);
    tunePrograms = programs;
    endFrames = seconds > 0 ? static_cast<unsigned long long>(seconds * rate) : 0;
    AtStart();
    return true;
}

namespace {

// The synthesizer and a player of the open tune, at its start, before the tune first plays.
bool Prepare()
{
    if (player)
        return true;
    if (tune.empty())
        return false;
    if (!fs.synth && !fs.failed)
        ChoosePresets(ProgramsOf(tunePrograms));
    if (!MakeSynth())
        return false;
    // Park every preset the tune selects on a channel of its own: its samples load now, on
    // this thread, and stay while the tune is open.
    std::set<std::pair<int, int>> presets;
    for (const auto& [channel, program] : tunePrograms)
        presets.insert({channel == 9 ? 128 : 0, program});
    int parked = PLAYER_CHANNELS;
    for (const auto& [bank, program] : presets) {
        if (parked == PLAYER_CHANNELS + PARKING_CHANNELS)
            break;
        Lib().fluid_synth_program_select(fs.synth, parked++, fs.fontId, bank, program);
    }
    for (; parked < PLAYER_CHANNELS + PARKING_CHANNELS; parked++)
        Lib().fluid_synth_unset_program(fs.synth, parked);
    // Reading the soundfont leaves megabytes of freed parse structures in the heap.
    malloc_trim(0);

    std::lock_guard<std::mutex> g(lock);
    Lib().fluid_synth_all_sounds_off(fs.synth, -1);
    return NewPlayer();
}

}  // namespace

void SynthClose()
{
    std::lock_guard<std::mutex> g(lock);
    CloseTune();
    if (fs.synth)
        Lib().fluid_synth_all_sounds_off(fs.synth, -1);
    SoundMayHaveEnded();
}

void SynthRewind()
{
    SoundMayHaveEnded();
    std::lock_guard<std::mutex> g(lock);
    if (!player) {
        AtStart();  // not played yet: only the counts go back
        return;
    }
    Lib().fluid_synth_all_sounds_off(fs.synth, -1);
    NewPlayer();
}

bool SynthRun(bool on)
{
    if (on && !Prepare())
        return false;
    if (on)
        AudioResume();
    else
        SoundMayHaveEnded();
    std::lock_guard<std::mutex> g(lock);
    if (!player)
        return true;
    if (on && !running && frames == 0 && !ended)
        Lib().fluid_player_play(player);
    running = on;
    return true;
}

bool SynthUsable() { return !fs.failed; }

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

int MusicChannelProgram(int channel)
{
    std::lock_guard<std::mutex> g(lock);
    fluid_preset_t* preset = fs.synth ? Lib().fluid_synth_get_channel_preset(fs.synth, channel) : nullptr;
    return preset ? Lib().fluid_preset_get_num(preset) : -1;
}

}  // namespace vt::mm
