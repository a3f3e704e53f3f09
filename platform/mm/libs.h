// The sound libraries (SDL2, SDL2_mixer, FluidSynth), opened with dlopen rather than linked:
// with their dependencies they are as many libraries again as the program itself loads,
// and loading them at exec would hold up every start.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

namespace vt::mm {

// Every function of the libraries the layer calls, with the library that has it.
#define VT_SOUND_FUNCTIONS(X)                                                                    \
    X(sdl, SDL_SetHint) X(sdl, SDL_InitSubSystem) X(sdl, SDL_QuitSubSystem)                      \
    X(sdl, SDL_RWFromConstMem)                                                                   \
    X(sdl, SDL_Delay) X(sdl, SDL_GetAudioDeviceStatus) X(sdl, SDL_LockAudioDevice)               \
    X(sdl, SDL_UnlockAudioDevice) X(sdl, SDL_GetCurrentAudioDriver)                              \
    X(sdl, SDL_LogSetOutputFunction) X(sdl, SDL_TLSCleanup)                                      \
    X(mixer, Mix_OpenAudio) X(mixer, Mix_QuerySpec) X(mixer, Mix_AllocateChannels)               \
    X(mixer, Mix_CloseAudio) X(mixer, Mix_HookMusic) X(mixer, Mix_LoadWAV_RW)                    \
    X(mixer, Mix_FreeChunk) X(mixer, Mix_HaltChannel) X(mixer, Mix_Playing)                      \
    X(mixer, Mix_PlayChannel) X(mixer, Mix_ChannelFinished)                                      \
    X(fluid, fluid_set_log_function) X(fluid, new_fluid_settings)                                \
    X(fluid, delete_fluid_settings) X(fluid, fluid_settings_setnum)                              \
    X(fluid, fluid_settings_setint) X(fluid, new_fluid_synth) X(fluid, delete_fluid_synth)       \
    X(fluid, fluid_synth_sfload) X(fluid, fluid_synth_program_select)                            \
    X(fluid, fluid_synth_unset_program) X(fluid, fluid_synth_all_sounds_off)                     \
    X(fluid, fluid_synth_write_s16) X(fluid, new_fluid_player) X(fluid, delete_fluid_player)     \
    X(fluid, fluid_player_add_mem) X(fluid, fluid_player_play) X(fluid, fluid_player_get_status) \
    X(fluid, new_fluid_defsfloader) X(fluid, fluid_sfloader_set_callbacks)                       \
    X(fluid, fluid_synth_add_sfloader) X(fluid, fluid_synth_get_channel_preset)                  \
    X(fluid, fluid_preset_get_num)

struct SoundLibs {
#define VT_SOUND_POINTER(lib, name) decltype(&::name) name = nullptr;
    VT_SOUND_FUNCTIONS(VT_SOUND_POINTER)
#undef VT_SOUND_POINTER
};

// The libraries' functions, loaded by the first call from any thread; nullptr for the
// whole run when one of them cannot be loaded (said once on stderr): there is no sound then.
const SoundLibs* LoadSoundLibs();

// The functions once LoadSoundLibs has succeeded (the audio device is open).
inline const SoundLibs& Lib() { return *LoadSoundLibs(); }

}  // namespace vt::mm
