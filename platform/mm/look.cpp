// Whether SDL will find somewhere to play, told before the program's first frame without
// loading SDL: from SDL_AUDIODRIVER, the sound servers' sockets and the sound cards' device
// files. SDL takes the first of its drivers that starts (PulseAudio's needs its server; ALSA's
// and OSS's always start) and opens that driver's default device, or fails.
#include <dirent.h>
#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/mm/internal.h"

namespace vt::mm {

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// SDL's names compare without regard to case, in ASCII whatever the locale.
bool SameName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; i++) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return i == a.size() && !b[i];
}

// Something listens on the socket at path (a full backlog counts: it listens, and is busy).
bool Listens(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool listens = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                         errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return listens;
}

// PulseAudio's server (or PipeWire's in its place) where its clients look: the user's, then
// the system's. A server named elsewhere (PULSE_SERVER, perhaps across the network) only
// PulseAudio's library can reach.
DeviceLook PulseServer()
{
    if (!Env("PULSE_SERVER").empty())
        return DeviceLook::Unsure;
    std::string runtime = Env("PULSE_RUNTIME_PATH");
    if (runtime.empty() && !Env("XDG_RUNTIME_DIR").empty())
        runtime = Env("XDG_RUNTIME_DIR") + "/pulse";
    if (!runtime.empty() && Listens(runtime + "/native"))
        return DeviceLook::Yes;
    if (Listens("/run/pulse/native"))
        return DeviceLook::Yes;
    // Without a runtime folder the library looks in places of its own.
    return runtime.empty() ? DeviceLook::Unsure : DeviceLook::No;
}

DeviceLook PipeWireServer()
{
    std::string remote = Env("PIPEWIRE_REMOTE");
    if (remote.empty())
        remote = "pipewire-0";
    if (remote[0] != '/') {
        std::string folder = Env("PIPEWIRE_RUNTIME_DIR");
        if (folder.empty())
            folder = Env("XDG_RUNTIME_DIR");
        if (folder.empty())
            return DeviceLook::Unsure;
        remote = folder + "/" + remote;
    }
    return Listens(remote) ? DeviceLook::Yes : DeviceLook::No;
}

// ALSA's default device: a card's playback device this user may open. A device named in
// AUDIODEV is SDL's to try.
DeviceLook AlsaCard()
{
    if (!Env("AUDIODEV").empty())
        return DeviceLook::Unsure;
    DIR* dir = opendir("/dev/snd");
    if (!dir)
        return DeviceLook::No;
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        const size_t n = std::strlen(e->d_name);
        // pcmC0D0p: card 0, device 0, playback
        if (n > 4 && std::strncmp(e->d_name, "pcmC", 4) == 0 && e->d_name[n - 1] == 'p' &&
            access((std::string("/dev/snd/") + e->d_name).c_str(), R_OK | W_OK) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found ? DeviceLook::Yes : DeviceLook::No;
}

DeviceLook OssDevice()
{
    if (!Env("AUDIODEV").empty())
        return DeviceLook::Unsure;
    return access("/dev/dsp", W_OK) == 0 ? DeviceLook::Yes : DeviceLook::No;
}

// The first driver SDL can start decides. started: whether this one starts.
DeviceLook Driver(const std::string& name, bool& started)
{
    const auto is = [&](const char* n) { return SameName(name, n); };
    started = true;
    if (is("dummy") || is("disk"))
        return DeviceLook::Yes;  // they play to nothing, or to a file
    if (is("alsa"))
        return AlsaCard();
    if (is("dsp"))
        return OssDevice();
    if (is("pulseaudio") || is("pulse") || is("pipewire")) {
        const DeviceLook server = is("pipewire") ? PipeWireServer() : PulseServer();
        started = server != DeviceLook::No;  // without its server the driver does not start
        return server;
    }
    // The names SDL 2 gives its other drivers: only SDL can tell whether one starts.
    static const char* const others[] = {"sndio", "jack", "nas", "arts", "esd", "fusionsound", "netbsd",
                                         "qsa", "sunaudio", "paudio", "nacl", "haiku", "coreaudio",
                                         "wasapi", "directsound", "winmm", "android", "aaudio",
                                         "openslES", "emscripten", "os2", "ps2", "psp", "vita", "n3ds"};
    for (const char* other : others)
        if (is(other))
            return DeviceLook::Unsure;
    started = false;  // a name SDL does not know is passed over
    return DeviceLook::No;
}

}  // namespace

DeviceLook LookForDevice()
{
    const std::string asked = Env("SDL_AUDIODRIVER");
    if (asked.empty()) {
        // SDL's own order: PulseAudio, then ALSA, which always starts.
        const DeviceLook pulse = PulseServer();
        return pulse == DeviceLook::No ? AlsaCard() : pulse;
    }
    // A list, separated by commas, tried in its order.
    size_t at = 0;
    while (at <= asked.size()) {
        size_t end = asked.find(',', at);
        if (end == std::string::npos)
            end = asked.size();
        bool started = false;
        const DeviceLook look = Driver(asked.substr(at, end - at), started);
        if (started)
            return look;
        at = end + 1;
    }
    return DeviceLook::No;
}

}  // namespace vt::mm
