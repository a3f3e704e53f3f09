// The one audio device shared by the effects and the music, opened on first use.

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audiodevice.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {

// Promised: SDL will find one; it opens here once the first frame is on screen. Lost: it was
// open (or promised) and went away (its server stopped, or turned the program away); the
// next sound opens it again.
enum class Device { Untried, Promised, Open, Missing, Lost };
Device device = Device::Untried;
bool exitHookSet = false;

// The device asked for: 16-bit samples, at this rate and channel count unless the device
// has others. 2048 frames a buffer (46 ms): half the wake-ups of 1024 while the music plays,
// which is most of what the audio thread costs beside the synthesizer.
constexpr int DEVICE_RATE = 44100;
constexpr int DEVICE_CHANNELS = 2;
constexpr int DEVICE_FRAMES = 2048;

// The device runs only while something sounds. Once nothing has sounded for a few seconds,
// the UI thread takes the device's lock and keeps it: the audio thread then waits for it
// instead of mixing silence, and nothing runs at all. The next play lets it go before it
// starts, so the first samples mixed after the pause are that play's first. The wait keeps
// the stream going through the pauses of a game between its effects, and the output of a
// sound's end continuous for a while after it.
constexpr int QUIET_MS = 5000;
int quietMs = QUIET_MS;
SDL_AudioDeviceID deviceId = 0;
bool held = false;
std::atomic<unsigned> quietSignals{0};  // bumped by every end of a sound

// On the UI thread, the quiet time after an end: holds the device if nothing sounded since.
void QuietCheck(unsigned signal)
{
    if (signal != quietSignals.load() || device != Device::Open || held || deviceId == 0)
        return;
    if (Lib().Mix_Playing(-1) != 0 || MusicSounding())
        return;
    Lib().SDL_LockAudioDevice(deviceId);
    held = true;
}

// On the audio thread, or on the UI thread when an effect is cut short.
void SDLCALL EffectFinished(int) { SoundMayHaveEnded(); }

// The device Mix_OpenAudio has just opened: the one playback device of the process.
SDL_AudioDeviceID OpenedDevice()
{
    for (SDL_AudioDeviceID id = 1; id <= 16; id++)
        if (Lib().SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    return 0;
}

void AtExit() { Shutdown(); }

}  // namespace

void SoundMayHaveEnded() { RunOnUiThreadAfter(quietMs, QuietCheck, ++quietSignals); }

void SetQuietTime(int ms) { quietMs = ms > 0 ? ms : QUIET_MS; }

void AudioResume()
{
    ++quietSignals;
    if (held) {
        held = false;
        Lib().SDL_UnlockAudioDevice(deviceId);
    }
}

bool AudioPaused() { return held; }

namespace {

// What an opening of the device found: the mixer's format when it opened.
struct Spec {
    bool open = false;
    int freq = 0;
    int chans = 0;
    std::string driver;  // SDL's driver of the device
};

// SDL's audio and the mixer's device; driver: the one SDL is to use, or null for its own
// search. A failed search leaves SDL's audio up.
Spec Search(const char* driver)
{
    Spec spec;
    // Qt owns the process's signals.
    Lib().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Lib().SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    const int init = Lib().SDL_InitSubSystem(SDL_INIT_AUDIO);
    Lib().SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
    if (init != 0 || Lib().Mix_OpenAudio(DEVICE_RATE, AUDIO_S16SYS, DEVICE_CHANNELS, DEVICE_FRAMES) != 0)
        return spec;
    Uint16 format = 0;
    if (!Lib().Mix_QuerySpec(&spec.freq, &format, &spec.chans) || format != AUDIO_S16SYS || spec.chans < 1) {
        Lib().Mix_CloseAudio();
        return spec;
    }
    const char* current = Lib().SDL_GetCurrentAudioDriver();
    spec.driver = current ? current : "";
    spec.open = true;
    return spec;
}

// Opens the device on the calling thread; answer, if given, is told what was found before
// a failed search is taken down (with ALSA that waits for SDL's hot-plug thread: some
// 100 ms).
Spec OpenMixer(const char* driver, void (*answer)(const Spec&) = nullptr)
{
    if (!LoadSoundLibs()) {
        if (answer)
            answer(Spec());
        return Spec();
    }
    // The drivers tried and not found report their failures, from this thread and from
    // SDL's: nothing to tell a player, who has no sound server or no card, and knows it.
    ExpectedLibraryMessages alsa("ALSA"), sdl("SDL");
    const Spec spec = Search(driver);
    if (answer)
        answer(spec);
    if (!spec.open)
        Lib().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return spec;
}

// The program's device is opened on a thread of its own, so that the window's first frame
// waits neither for the sound libraries nor for the sound server (nor for the buses SDL
// connects to on the way). The UI thread takes the result when it first needs the device.
struct Early {
    std::mutex lock;
    std::condition_variable changed;
    enum { None, Running, Answered, Finished } state = None;
    Spec spec;
    bool taken = false;
};
Early early;

void TakeEarlyDevice(unsigned);

void OpenEarly()
{
    // The answer is out before SDL's audio is taken down again: that wait is this thread's.
    OpenMixer(nullptr, [](const Spec& spec) {
        {
            std::lock_guard<std::mutex> g(early.lock);
            early.spec = spec;
            early.state = Early::Answered;
        }
        early.changed.notify_all();
        // A promised device is taken at once: until then SDL mixes silence for nobody.
        RunOnUiThread(TakeEarlyDevice, 0);
    });
    // SDL frees what it keeps per thread (its error text) only for threads of its own.
    if (const SoundLibs* libs = LoadSoundLibs())
        libs->SDL_TLSCleanup();
    {
        std::lock_guard<std::mutex> g(early.lock);
        early.state = Early::Finished;
    }
    early.changed.notify_all();
}

// The opening thread, once.
void BeginEarly()
{
    {
        std::lock_guard<std::mutex> g(early.lock);
        if (early.state != Early::None)
            return;
        early.state = Early::Running;
    }
    try {
        std::thread(OpenEarly).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the device opens when it is first asked for.
        std::lock_guard<std::mutex> g(early.lock);
        early.state = Early::Finished;
        early.taken = true;
    }
}

// At exit, an opening still in flight is waited for: exit's destructors must not run while
// another thread is inside the libraries.
void SettleEarlyAtExit()
{
    std::unique_lock<std::mutex> g(early.lock);
    early.changed.wait(g, [] { return early.state == Early::None || early.state == Early::Finished; });
}

// The early opening's result, once, waiting for it if it runs; false when there was none
// to take.
bool TakeEarly(Spec& spec)
{
    std::unique_lock<std::mutex> g(early.lock);
    if (early.state == Early::None || early.taken)
        return false;
    early.changed.wait(g, [] { return early.state != Early::Running; });
    early.taken = true;
    spec = early.spec;
    return true;
}

Spec current;  // the open (or promised) device's

// The mixer's device is up: its channel, the music's hook, the pause while nothing sounds.
void Adopt(const Spec& spec)
{
    current = spec;
    // One channel for the effects: a new effect replaces the one that plays.
    Lib().Mix_AllocateChannels(1);
    Lib().Mix_ChannelFinished(EffectFinished);
    deviceId = OpenedDevice();
    StartSynthOutput(spec.freq, spec.chans);
    if (!exitHookSet) {
        exitHookSet = true;
        std::atexit(AtExit);
    }
    device = Device::Open;
    SoundMayHaveEnded();  // nothing sounds yet
}

// SDL has given up the device: its server has gone, or the card with it.
bool DeviceGone()
{
    return deviceId != 0 && Lib().SDL_GetAudioDeviceStatus(deviceId) == SDL_AUDIO_STOPPED;
}

// The device and SDL's audio closed; what plays and the music's place are kept.
void CloseMixer()
{
    AudioResume();  // closing waits for the audio thread
    CloseEffect();  // decoded for the device that went
    Lib().Mix_HookMusic(nullptr, nullptr);
    Lib().Mix_CloseAudio();
    Lib().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceId = 0;
}

// The device again on the driver it had, in the format it had: the tune plays on where it
// was. Nothing is said while there is none: a player without a sound server knows it.
bool Reopen()
{
    const Spec was = current;
    const Spec spec = OpenMixer(was.driver.empty() ? nullptr : was.driver.c_str());
    if (!spec.open)
        return false;
    if (spec.freq != was.freq || spec.chans != was.chans) {
        // The synthesizer and the tune's place are kept for the format they were made in.
        Lib().Mix_CloseAudio();
        Lib().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Adopt(spec);
    return true;
}

// The promised device, opened for real: by the opening thread, or here if it could not run.
// One that does not open is lost like one whose server went: each later sound tries again.
bool OpenPromised()
{
    if (!LoadSoundLibs()) {
        device = Device::Missing;
        return false;
    }
    BeginEarly();
    Spec spec;
    if (!TakeEarly(spec))
        spec = OpenMixer(nullptr);
    if (!spec.open) {
        device = Device::Lost;
        return false;
    }
    Adopt(spec);  // in its own format, should it differ from the one asked for
    return true;
}

void TakeEarlyDevice(unsigned)
{
    if (device == Device::Promised)
        OpenPromised();
}

}  // namespace

void StartAudioDevice()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    std::atexit(SettleEarlyAtExit);
    // Run before the settling: a device found and never taken is closed at exit too.
    exitHookSet = true;
    std::atexit(AtExit);
    // Told without loading SDL where that can be: loading it, or the sound server's answer,
    // never holds up the application's start or its first frame.
    switch (LookForDevice()) {
    case DeviceLook::Yes:
        current = {true, DEVICE_RATE, DEVICE_CHANNELS, ""};
        device = Device::Promised;
        break;
    case DeviceLook::No:
        device = Device::Missing;
        break;
    case DeviceLook::Unsure:
        BeginEarly();  // only SDL can tell: it opens the device now, beside the start
        break;
    }
}

LibsLoad WhenLibsLoad()
{
    if (device == Device::Promised)
        return LibsLoad::AfterFirstFrame;
    if (device == Device::Missing)
        return LibsLoad::Never;
    std::lock_guard<std::mutex> g(early.lock);
    return early.state == Early::None ? LibsLoad::Soon : LibsLoad::WithDevice;
}

void AfterFirstFrame()
{
    if (device == Device::Promised)
        BeginEarly();
}

bool AudioCanPlay()
{
    return device == Device::Promised || AudioOpen();
}

bool AudioOpen()
{
    if (device == Device::Promised)
        return OpenPromised();
    if (device == Device::Open && DeviceGone()) {
        CloseMixer();
        device = Device::Lost;
    }
    if (device == Device::Lost)
        return Reopen();
    if (device != Device::Untried)
        return device == Device::Open;
    device = Device::Missing;
    Spec spec;
    if (!TakeEarly(spec))
        spec = OpenMixer(nullptr);
    if (!spec.open)
        return false;
    Adopt(spec);
    return true;
}

void Shutdown()
{
    // A device the early opening found and nobody took is closed like any other.
    Spec spec;
    if ((device == Device::Untried || device == Device::Promised) && TakeEarly(spec) && spec.open)
        Adopt(spec);
    if (device == Device::Open || device == Device::Lost || device == Device::Promised) {
        if (device == Device::Open)
            CloseMixer();
        CloseSequencer(true);
        ResetEffects();
        StopSynth();
    }
    device = Device::Untried;
    deviceId = 0;
}

std::string FilePath(const char* path)
{
    return HostPath(path);
}

}  // namespace vt::mm
