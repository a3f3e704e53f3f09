// The settings the program keeps: read once at start by LoadSettings; every other write is
// one value at the moment it changes. Where each value lives, and how it is read and written,
// is the build's own (values32.cpp: the registry; values16.cpp: VITR.INI).
#include "store/settings.h"

#include <cstring>

#include "core/field.h"
#include "state/appstate.h"
#include "state/menus.h"
#include "state/strings.h"
#include "store/scores.h"
#include "store/values.h"

namespace {

constexpr DWORD SETTINGS_VERSION = 100;

constexpr const char* BITMAP_DEFAULT = "BLOCK.BMP";

DWORD ReadNumber(Setting setting, DWORD def) { return ReadNumber(PlaceOf(setting), def); }
void WriteNumber(Setting setting, DWORD value) { WriteNumber(PlaceOf(setting), value); }
void ReadText(Setting setting, LPCSTR def, LPSTR buffer) { ReadText(PlaceOf(setting), def, buffer); }
void WriteText(Setting setting, LPCSTR text) { WriteText(PlaceOf(setting), text); }

void ResetSettings(const char* musicDefault)
{
    WriteNumber(names.version, SETTINGS_VERSION);
    WriteNumber(Setting::PositionX, 0);
    WriteNumber(Setting::PositionY, 0);
    WriteNumber(Setting::Expand, 0);
    WriteNumber(names.expandSize, EXPAND_SIZE_DEFAULT);
    WriteNumber(Setting::TopMost, 0);
    // VITR.INI gets the mode before the level.
#ifdef VT_BUILD16
    const Setting first = Setting::Mode, second = Setting::Level;
#else
    const Setting first = Setting::Level, second = Setting::Mode;
#endif
    WriteNumber(first, 0);
    WriteNumber(second, 0);
    WriteNumber(Setting::Hint, 1);
    WriteNumber(Setting::WaveSound, 1);
    WriteNumber(Setting::MidiSound, 1);
    WriteText(Setting::BitmapFile1, BITMAP_DEFAULT);
    for (const Effect& e : effects)
        WriteText(EffectPlace(e), e.file);
    WriteText(Setting::MidiFile1, musicDefault);
    ResetHiscores();
}

bool IsText(Setting setting) { return setting == Setting::BitmapFile1 || setting == Setting::MidiFile1; }

}  // namespace

void WriteSetting(Setting setting, LONG value)
{
    if (!IsText(setting))
        WriteNumber(setting, static_cast<DWORD>(value));
}

void WriteSettingText(Setting setting, LPCSTR text)
{
    if (IsText(setting))
        WriteText(setting, text);
}

namespace {

// A store of another version (or none) is written anew with the defaults; a store that was
// there is reported after the frame is created.
void CheckVersion(const char* musicDefault)
{
    DWORD version = ReadNumber(names.version, 0);
    if (version != SETTINGS_VERSION) {
        if (version != 0)
            app.appFlags |= AF_VERSION_RESET;
        ResetSettings(musicDefault);
    }
}

// The position, the enlarged display and its cell size, and top-most.
void LoadWindowSettings()
{
    // Numbers are the build's width: a stored 65526 (16-bit) or 0xFFFFFFF6 is -10.
    app.windowX = static_cast<NativeInt>(ReadNumber(Setting::PositionX, 0));
    app.windowY = static_cast<NativeInt>(ReadNumber(Setting::PositionY, 0));

    if (ReadNumber(Setting::Expand, 0) != 0) {
        app.appFlags |= AF_EXPAND;
        app.cellSize = EXPAND_SIZE_DEFAULT;
    } else {
        app.appFlags &= ~AF_EXPAND;
        app.cellSize = CELL_SIZE;
    }
    // A stored cell edge of 0, a negative one or one too large for any screen is no size:
    // the default serves instead (the store keeps what it holds).
    const DWORD expandSize = ReadNumber(names.expandSize, EXPAND_SIZE_DEFAULT);
    const bool usable = expandSize >= 1 && expandSize <= static_cast<DWORD>(EXPAND_SIZE_MAX);
    app.expandSize = static_cast<NativeInt>(usable ? expandSize : EXPAND_SIZE_DEFAULT);
    if (ReadNumber(Setting::TopMost, 0) == 1)
        app.appFlags |= AF_TOPMOST;
}

// The level table has rows for 0..2 only: any other stored level is beginner, and is
// written back so that store and state agree.
void LoadLevel()
{
    DWORD level = ReadNumber(Setting::Level, 0);
    if (level >= static_cast<DWORD>(LEVEL_COUNT)) {
        level = LEVEL_BEGINNER;
        WriteNumber(Setting::Level, level);
    }
    app.level = static_cast<NativeInt>(level);
    app.levelColours = levelTable[level].colours;
    app.levelRows = levelTable[level].rows;
    app.levelCols = levelTable[level].cols;
}

// The mode and the program's title that goes with it, the hint display, sound and music.
void LoadSwitches()
{
    if (ReadNumber(Setting::Mode, 0) != 0) {
        app.appFlags |= AF_CHALLENGE;
        LoadAppTitle(true);
    } else {
        app.appFlags &= ~AF_CHALLENGE;
        LoadAppTitle(false);
    }
    if (ReadNumber(Setting::Hint, 1) == 1)
        app.appFlags |= AF_HINT;
    if (ReadNumber(Setting::WaveSound, 1) == 1)
        app.appFlags |= AF_WAVE_ON;
    if (ReadNumber(Setting::MidiSound, 1) == 1)
        app.appFlags |= AF_MIDI_ON;
}

// The pattern, the effects and the music. A command line names this run's pattern. One too
// long for the path buffer is not cut into the name of some other file: the path stays
// empty, so the pattern loader says it cannot open it and offers the file dialog.
void LoadPaths(const char* musicDefault)
{
    if (app.commandLine && app.commandLine[0]) {
        if (std::strlen(app.commandLine) < sizeof app.patternPath)
            std::strcpy(app.patternPath, app.commandLine);
        else
            app.patternPath[0] = '\0';
    } else {
        ReadText(Setting::BitmapFile1, BITMAP_DEFAULT, app.patternPath);
    }
    for (const Effect& e : effects)
        ReadText(EffectPlace(e), e.file, app.effectPath[e.index]);
    ReadText(Setting::MidiFile1, musicDefault, app.musicPath);
}

}  // namespace

void LoadSettings(HWND frame)
{
    app.hFrameWnd = frame;
    app.appFlags = 0;
    char musicDefault[PATH_SIZE];
    OpenStore(musicDefault);
    CheckVersion(musicDefault);
#ifndef VT_BUILD16
    app.menuHeight = GetSystemMetrics(SM_CYMENU);
#endif
    LoadWindowSettings();
    LoadLevel();
    LoadSwitches();
    LoadPaths(musicDefault);
    LoadHiscores();
    ShowSettingsInMenus();
    app.newRank = -1;
    app.randomSeed = GetTickCount();
    app.lastEffect = -1;
}
