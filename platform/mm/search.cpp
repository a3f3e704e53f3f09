// The search for the audio device in a child process, from the start of the program. The
// child loads SDL and opens the device as the mixer would, writes what it found into a pipe
// and ends at once, leaving the device free. Its loads run beside those of
// the application's start without holding them up: the dynamic loader's lock is a process's,
// and the child's is its own.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/messages.h"
#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {

// What goes through the pipe.
struct Found {
    unsigned char open;
    int freq;
    int chans;
    char driver[32];
};

std::atomic<pid_t> child{-1};
bool started = false;
int answerFd = -1;

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The child: the answer, then the end, before SDL takes anything down (its ALSA search waits
// some 100 ms for a thread of its own); the kernel closes the device and the server's socket.
[[noreturn]] void Tell(int fd, const DeviceSpec& spec)
{
    Found found{};
    found.open = spec.open ? 1 : 0;
    found.freq = spec.freq;
    found.chans = spec.chans;
    std::strncpy(found.driver, spec.driver.c_str(), sizeof found.driver - 1);
    WriteAll(fd, &found, sizeof found);
    _exit(0);
}

// The device as the mixer opens it (the same request, the same changes allowed), with SDL
// alone: the mixer and the synthesizer would load as many libraries again.
DeviceSpec Look()
{
    const SoundLibs* sdl = LoadSdlAlone();
    if (!sdl)
        return DeviceSpec();
    ExpectedLibraryMessages alsa("ALSA"), sdlSays("SDL");
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return DeviceSpec();
    SDL_AudioSpec want{};
    want.freq = DEVICE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = DEVICE_CHANNELS;
    want.samples = DEVICE_FRAMES;
    SDL_AudioSpec have{};
    if (sdl->SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) == 0)
        return DeviceSpec();
    DeviceSpec spec;
    spec.open = true;
    spec.freq = have.freq;
    spec.chans = have.channels;
    const char* driver = sdl->SDL_GetCurrentAudioDriver();
    spec.driver = driver ? driver : "";
    return spec;
}

[[noreturn]] void Search(int answerTo)
{
    // Behind the program's start, not beside it: the child was made on the UI thread's
    // processor, and an idle one takes it over.
    struct sched_param none {};
    sched_setscheduler(0, SCHED_IDLE, &none);
    Tell(answerTo, Look());
}

}  // namespace

bool StartDeviceSearch()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Search(fds[1]);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    answerFd = fds[0];
    child = pid;
    started = true;
    return true;
}

bool DeviceSearchStarted() { return started; }

bool DeviceSearchAnswer(DeviceSpec& spec)
{
    if (answerFd < 0)
        return false;
    Found found{};
    size_t got = 0;
    while (got < sizeof found) {
        const ssize_t n = read(answerFd, reinterpret_cast<char*>(&found) + got, sizeof found - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(answerFd);
    answerFd = -1;
    if (got != sizeof found)
        return false;  // the child ended without an answer
    found.driver[sizeof found.driver - 1] = '\0';
    spec.open = found.open != 0;
    spec.freq = found.freq;
    spec.chans = found.chans;
    spec.driver = found.driver;
    return true;
}

void EndDeviceSearch()
{
    const pid_t pid = child.exchange(-1);
    if (pid > 0)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
}

}  // namespace vt::mm
