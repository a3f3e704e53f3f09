// dlopen of the sound libraries by the names the loader knows them by (from the build).
#include "platform/mm/libs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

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
    if (complete)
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
