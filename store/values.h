// The places of the store's values and the operations on them, for the store's own files.
// Each build's file says where a value lives and how it is read and written: values32.cpp
// (the registry) and values16.cpp (VITR.INI); the build compiles one of them.
#pragma once

#include "platform/winapi.h"
#include "state/effects.h"
#include "store/settings.h"

// Where a value lives: the key under Software\Corvane\Vitrel and the value's name, or the
// section of VITR.INI and the key.
struct Place {
    LPCSTR group;
    LPCSTR name;
};
// The names of the build's store, in its own file.
struct Names {
    Place settings[static_cast<int>(Setting::MidiFile1) + 1];  // by setting, in its order
    Place version;     // the store's own: its version
    Place expandSize;  // and the enlarged display's cell size
    LPCSTR effectGroup;
    const char* Effect::*effectName;  // the build's key of a row of state/effects.h
    LPCSTR hiscoreGroups[MODE_COUNT];
    LPCSTR hiscoreNames[LEVEL_COUNT * HISCORE_PLACES];  // by level, then place
};
extern const Names names;

inline const Place& PlaceOf(Setting setting) { return names.settings[static_cast<int>(setting)]; }
inline Place EffectPlace(const Effect& effect) { return {names.effectGroup, effect.*names.effectName}; }
inline Place HiscorePlace(int mode, int level, int place)
{
    return {names.hiscoreGroups[mode], names.hiscoreNames[level * HISCORE_PLACES + place]};
}

// Opens the store and forms the default music path (PATH_SIZE bytes).
void OpenStore(char* musicDefault);

// Numbers and texts at a place. A read of a value the store does not hold gives the default
// and writes it, where the build's store does so; a query writes nothing.
DWORD ReadNumber(const Place& at, DWORD def);
DWORD QueryNumber(const Place& at, DWORD def);
void WriteNumber(const Place& at, DWORD value);
// The buffer holds PATH_SIZE bytes.
void ReadText(const Place& at, LPCSTR def, LPSTR buffer);
void WriteText(const Place& at, LPCSTR text);
