// dlopen of the sound libraries by the names the loader knows them by (from the build).
#include "platform/mm/libs.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/messages.h"
#include "platform/mm/internal.h"

namespace vt::mm {

namespace {

SoundLibs libs;
const SoundLibs* loaded = nullptr;
std::once_flag loadOnce;
std::once_flag preloadOnce;

void* Open(const char* name)
{
    void* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        std::fprintf(stderr, "vitrel: cannot load %s (%s); there is no sound.\n", name, dlerror());
    return handle;
}

void SDLCALL FromSdl(void*, int, SDL_LogPriority priority, const char* message)
{
    if (priority >= SDL_LOG_PRIORITY_WARN)
        LibraryMessage("SDL", priority == SDL_LOG_PRIORITY_WARN ? "warning" : "error", message);
}

// ALSA writes its errors to stderr unless told otherwise, and SDL's search for a device
// meets it on every desktop without a sound server. Its library is the one SDL opens.
void FromAlsa(const char*, int, const char*, int, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    LibraryMessage("ALSA", "error", text);
}

void RouteMessages()
{
    libs.SDL_LogSetOutputFunction(FromSdl, nullptr);
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (void* alsa = dlopen(VT_ALSA_SONAME, RTLD_LAZY | RTLD_LOCAL))
        if (auto set = reinterpret_cast<int (*)(AlsaHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(FromAlsa);
}

void Load()
{
    void* sdl = Open(VT_SDL2_SONAME);
    void* mixer = sdl ? Open(VT_SDL2_MIXER_SONAME) : nullptr;
    void* fluid = mixer ? Open(VT_FLUIDSYNTH_SONAME) : nullptr;
    if (!fluid)
        return;
    bool complete = true;
#define VT_SOUND_RESOLVE(lib, name)                                                             \
    libs.name = reinterpret_cast<decltype(libs.name)>(dlsym(lib, #name));                       \
    if (!libs.name) {                                                                           \
        std::fprintf(stderr, "vitrel: the sound libraries have no %s; there is no sound.\n",  \
                     #name);                                                                    \
        complete = false;                                                                       \
    }
    VT_SOUND_FUNCTIONS(VT_SOUND_RESOLVE)
#undef VT_SOUND_RESOLVE
    if (!complete)
        return;
    RouteMessages();
    loaded = &libs;
}

}  // namespace

const SoundLibs* LoadSoundLibs()
{
    std::call_once(loadOnce, Load);
    return loaded;
}

// At exit, a load still in flight is waited for and none starts any more: exit's destructors
// must not run while another thread is inside dlopen (a library's constructors then abort).
void SettleLoadAtExit() { std::call_once(loadOnce, [] {}); }

void PreloadSoundLibs()
{
    std::call_once(preloadOnce, [] {
        std::atexit(SettleLoadAtExit);
        try {
            std::thread([] { LoadSoundLibs(); }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the libraries load when the device is first asked for.
        }
    });
}

}  // namespace vt::mm
