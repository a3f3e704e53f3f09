// The places of the store's values and the operations on them, for the store's own files.
// Each build's file says where a value lives and how it is read and written: values32.cpp
// (the registry) and values16.cpp (VITR.INI); the build compiles one of them.
#pragma once

#include "platform/winapi.h"
#include "state/effects.h"

// Every value the store keeps besides the high scores.
enum class Key {
    Version,
    PositionX,
    PositionY,
    Expand,
    ExpandSize,
    TopMost,
    Level,
    Mode,
    Hint,
    WaveSound,
    MidiSound,
    BitmapFile1,
    MidiFile1,
};

// Where a value lives: the key under Software\Corvane\Vitrel and the value's name, or the
// section of VITR.INI and the key.
struct Place {
    LPCSTR group;
    LPCSTR name;
};
const Place& PlaceOf(Key key);
// A sound effect's place (state/effects.h), and a high-score entry's: its mode's key or
// section, the entry's name.
Place EffectPlace(const Effect& effect);
Place HiscorePlace(int mode, int level, int place);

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
