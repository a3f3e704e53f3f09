// The settings store: the registry hive in the 32-bit build, VITR.INI in the 16-bit build.
// Settings are read once at start (LoadSettings) and each is written the moment it changes.
#pragma once

#include "platform/winapi.h"

// The value operations: the only way a setting or a high score is read or written.
#ifdef VT_BUILD16
// Section and key of VITR.INI; numbers are written as "%u" text of 16 bits.
UINT ReadDwordValue(LPCSTR section, LPCSTR key, UINT def);
void WriteDwordValue(LPCSTR section, LPCSTR key, UINT value);
void ReadStringValue(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size);
void WriteStringValue(LPCSTR section, LPCSTR key, LPCSTR text);
#else
HKEY OpenSettingsKey(HKEY parent, LPCSTR path);
DWORD ReadDwordValue(HKEY key, LPCSTR name, DWORD def);
void WriteDwordValue(HKEY key, LPCSTR name, DWORD value);
void ReadStringValue(HKEY key, LPCSTR name, LPCSTR def, LPSTR buffer, DWORD size);
void WriteStringValue(HKEY key, LPCSTR name, LPCSTR text);
#endif

void LoadSettings(HWND frame);

// The settings other folders write, by meaning; each build maps them to its own key or
// section and name (PositionX -> System "PositionX" or VITR "XPOS", and so on).
enum class Setting {
    PositionX,
    PositionY,
    Expand,
    TopMost,
    Level,
    Mode,
    Hint,
    WaveSound,
    MidiSound,
    BitmapFile1,  // text
    MidiFile1,    // text
};
// Numbers: the 32-bit build stores the DWORD (a negative coordinate as its two's complement);
// the 16-bit build stores the "%u" text of its low 16 bits.
void WriteSetting(Setting setting, LONG value);
void WriteSettingText(Setting setting, LPCSTR text);
