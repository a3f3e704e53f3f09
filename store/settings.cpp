// The settings store: the registry under HKEY_CURRENT_USER "Software\Corvane\Vitrel" in the
// 32-bit build, the private profile VITR.INI in the 16-bit build. Read once at start by
// LoadSettings; every other write is one value at the moment it changes.
#include "store/settings.h"

#include <cstring>

#include "core/field.h"
#include "state/appstate.h"
#include "state/strings.h"
#include "state/commands.h"
#include "store/names.h"

namespace {

constexpr DWORD SETTINGS_VERSION = 100;

// Where one setting lives: key and value name, or section and key.
struct Where {
#ifdef VT_BUILD16
    LPCSTR section;
#else
    HKEY AppState::*key;
#endif
    LPCSTR name;
};
#ifdef VT_BUILD16
#define AT(key32, name32, section16, key16) Where{section16, key16}
#else
#define AT(key32, name32, section16, key16) Where{&AppState::key32, name32}
#endif

const Where atVersion = AT(keySystem, "Version", "VITR", "VERSION");
const Where atPositionX = AT(keySystem, "PositionX", "VITR", "XPOS");
const Where atPositionY = AT(keySystem, "PositionY", "VITR", "YPOS");
const Where atExpand = AT(keyOption, "Expand", "VITR", "EXPAND");
const Where atExpandSize = AT(keyOption, "ExpandSize", "VITR", "EXPANDSIZE");
const Where atTopMost = AT(keyOption, "TopMost", "VITR", "TOPMOST");
const Where atLevel = AT(keyOption, "Level", "OPTION", "LEVEL");
const Where atMode = AT(keyOption, "Mode", "OPTION", "MODE");
const Where atHint = AT(keyOption, "Hint", "OPTION", "HINT");
const Where atWave = AT(keyOption, "WaveSound", "OPTION", "SOUND");
const Where atMidi = AT(keyOption, "MidiSound", "OPTION", "MUSIC");
const Where atBitmap = AT(keyFiles, "BitmapFile1", "FILE", "PICTURE");
const Where atEffect[SOUND_COUNT] = {
    AT(keyFiles, "WaveFile1", "FILE", "SOUND1"),
    AT(keyFiles, "WaveFile2", "FILE", "SOUND2"),
    AT(keyFiles, "WaveFile3", "FILE", "SOUND3"),
};
const Where atMusic = AT(keyFiles, "MidiFile1", "FILE", "MUSIC1");

const char* const effectDefaults[SOUND_COUNT] = {"VT_START.WAV", "VT_ERASE.WAV", "VT_OVER.WAV"};
constexpr const char* BITMAP_DEFAULT = "BLOCK.BMP";
constexpr const char* MUSIC_FILE = "PAPYRUS.MID";

#ifdef VT_BUILD16
const char* const hiscoreSections[MODE_COUNT] = {"HISCORE1", "HISCORE2"};
DWORD ReadNumber(const Where& w, DWORD def) { return ReadDwordValue(w.section, w.name, def); }
void WriteNumber(const Where& w, DWORD v) { WriteDwordValue(w.section, w.name, v); }
void ReadText(const Where& w, LPCSTR def, LPSTR buffer)
{
    ReadStringValue(w.section, w.name, def, buffer, PATH_SIZE);
}
void WriteText(const Where& w, LPCSTR text) { WriteStringValue(w.section, w.name, text); }
DWORD ReadHiscore(int mode, int level, int place)
{
    return ReadDwordValue(hiscoreSections[mode], HiscoreName(level, place), 0);
}
void WriteHiscoreValue(int mode, int level, int place, DWORD v)
{
    WriteDwordValue(hiscoreSections[mode], HiscoreName(level, place), v);
}
#else
DWORD ReadNumber(const Where& w, DWORD def) { return ReadDwordValue(app.*w.key, w.name, def); }
void WriteNumber(const Where& w, DWORD v) { WriteDwordValue(app.*w.key, w.name, v); }
void ReadText(const Where& w, LPCSTR def, LPSTR buffer)
{
    ReadStringValue(app.*w.key, w.name, def, buffer, PATH_SIZE);
}
void WriteText(const Where& w, LPCSTR text) { WriteStringValue(app.*w.key, w.name, text); }
DWORD ReadHiscore(int mode, int level, int place)
{
    return ReadDwordValue(app.keyHiscore[mode], HiscoreName(level, place), 0);
}
void WriteHiscoreValue(int mode, int level, int place, DWORD v)
{
    WriteDwordValue(app.keyHiscore[mode], HiscoreName(level, place), v);
}

// The current directory followed by "\PAPYRUS.MID". When that does not fit the 256-byte
// path, the bare name is used: relative to the current directory it is the same file.
void FormDefaultMusicPath(char* out)
{
    constexpr size_t suffix = 1 + sizeof "PAPYRUS.MID";  // backslash, name, terminator
    DWORD length = GetCurrentDirectoryA(PATH_SIZE, out);
    if (length == 0 || length + suffix > PATH_SIZE) {
        std::strcpy(out, MUSIC_FILE);
        return;
    }
    out[length] = '\\';
    std::strcpy(out + length + 1, MUSIC_FILE);
}
#endif

// Checks an item in the menu bar and in the popup menu.
void CheckInBothMenus(UINT id)
{
    CheckMenuItem(app.hMainMenu, id, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(app.hPopupMenu, id, MF_BYCOMMAND | MF_CHECKED);
}

void ResetHiscores()
{
    for (int level = 0; level < LEVEL_COUNT; level++)
        for (int place = 0; place < HISCORE_PLACES; place++)
            for (int mode = 0; mode < MODE_COUNT; mode++)
                WriteHiscoreValue(mode, level, place, 0);
}

void ResetSettings(const char* musicDefault)
{
    WriteNumber(atVersion, SETTINGS_VERSION);
    WriteNumber(atPositionX, 0);
    WriteNumber(atPositionY, 0);
    WriteNumber(atExpand, 0);
    WriteNumber(atExpandSize, EXPAND_SIZE_DEFAULT);
    WriteNumber(atTopMost, 0);
#ifdef VT_BUILD16
    WriteNumber(atMode, 0);
    WriteNumber(atLevel, 0);
#else
    WriteNumber(atLevel, 0);
    WriteNumber(atMode, 0);
#endif
    WriteNumber(atHint, 1);
    WriteNumber(atWave, 1);
    WriteNumber(atMidi, 1);
    WriteText(atBitmap, BITMAP_DEFAULT);
    for (int i = 0; i < SOUND_COUNT; i++)
        WriteText(atEffect[i], effectDefaults[i]);
    WriteText(atMusic, musicDefault);
    ResetHiscores();
}

const Where* NumberPlace(Setting setting)
{
    switch (setting) {
    case Setting::PositionX: return &atPositionX;
    case Setting::PositionY: return &atPositionY;
    case Setting::Expand: return &atExpand;
    case Setting::TopMost: return &atTopMost;
    case Setting::Level: return &atLevel;
    case Setting::Mode: return &atMode;
    case Setting::Hint: return &atHint;
    case Setting::WaveSound: return &atWave;
    case Setting::MidiSound: return &atMidi;
    default: return nullptr;
    }
}

}  // namespace

#ifdef VT_BUILD16
const char* const hiscoreNames[LEVEL_COUNT * HISCORE_PLACES] = {
    "BEGINER1", "BEGINER2", "BEGINER3", "BEGINER4", "BEGINER5",
    "MIDDLE1",  "MIDDLE2",  "MIDDLE3",  "MIDDLE4",  "MIDDLE5",
    "EXPERT1",  "EXPERT2",  "EXPERT3",  "EXPERT4",  "EXPERT5",
};

constexpr LPCSTR PROFILE = "VITR.INI";

UINT ReadDwordValue(LPCSTR section, LPCSTR key, UINT def)
{
    return GetPrivateProfileInt(section, key, static_cast<int>(def), PROFILE);
}

// Every number the store keeps is 16 bits wide: at most 5 digits in the 6-byte buffer.
void WriteDwordValue(LPCSTR section, LPCSTR key, UINT value)
{
    char text[6];
    wsprintf(text, "%u", value & 0xFFFFu);
    WritePrivateProfileString(section, key, text, PROFILE);
}

void ReadStringValue(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size)
{
    GetPrivateProfileString(section, key, def, buffer, size, PROFILE);
}

void WriteStringValue(LPCSTR section, LPCSTR key, LPCSTR text)
{
    WritePrivateProfileString(section, key, text, PROFILE);
}
#else
const char* const hiscoreNames[LEVEL_COUNT * HISCORE_PLACES] = {
    "Begin1",  "Begin2",  "Begin3",  "Begin4",  "Begin5",
    "Middle1", "Middle2", "Middle3", "Middle4", "Middle5",
    "Expert1", "Expert2", "Expert3", "Expert4", "Expert5",
};

HKEY OpenSettingsKey(HKEY parent, LPCSTR path)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Data shorter than 4 bytes reads as its bytes, zero-extended.
DWORD ReadDwordValue(HKEY key, LPCSTR name, DWORD def)
{
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
        ERROR_SUCCESS)
        return value;
    WriteDwordValue(key, name, def);
    return def;
}

void WriteDwordValue(HKEY key, LPCSTR name, DWORD value)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// A stored text lacking its zero is terminated after its bytes; one that fills the whole
// buffer without a zero is too long for it, and is replaced by the default like any other.
void ReadStringValue(HKEY key, LPCSTR name, LPCSTR def, LPSTR buffer, DWORD size)
{
    DWORD type = 0, length = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &length) ==
            ERROR_SUCCESS &&
        (length < size || buffer[size - 1] == '\0')) {
        if (length < size)
            buffer[length] = '\0';
        return;
    }
    WriteStringValue(key, name, def);
    std::strncpy(buffer, def, size - 1);
    buffer[size - 1] = '\0';
}

void WriteStringValue(HKEY key, LPCSTR name, LPCSTR text)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(std::strlen(text) + 1));
}
#endif

void StoreHiscore(int mode, int level, int place)
{
    WriteHiscoreValue(mode, level, place, app.hiscore[mode][level][place]);
}

HiscoreInt StoredHiscore(int mode, int level, int place, HiscoreInt current)
{
#ifdef VT_BUILD16
    return static_cast<HiscoreInt>(
        GetPrivateProfileInt(hiscoreSections[mode], HiscoreName(level, place), current, PROFILE));
#else
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExA(app.keyHiscore[mode], HiscoreName(level, place), nullptr, &type,
                         reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS)
        return value;
    return current;
#endif
}

void WriteSetting(Setting setting, LONG value)
{
    if (const Where* w = NumberPlace(setting))
        WriteNumber(*w, static_cast<DWORD>(value));
}

void WriteSettingText(Setting setting, LPCSTR text)
{
    if (setting == Setting::BitmapFile1)
        WriteText(atBitmap, text);
    else if (setting == Setting::MidiFile1)
        WriteText(atMusic, text);
}

namespace {

// Opens the keys of the store (32-bit build) and forms the default music path.
void OpenStore(char* musicDefault)
{
#ifdef VT_BUILD16
    std::strcpy(musicDefault, MUSIC_FILE);
#else
    app.keyRoot = OpenSettingsKey(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel");
    app.keySystem = OpenSettingsKey(app.keyRoot, "System");
    app.keyOption = OpenSettingsKey(app.keyRoot, "Option");
    app.keyFiles = OpenSettingsKey(app.keyRoot, "Files");
    app.keyHiscore[0] = OpenSettingsKey(app.keyRoot, "Hiscore\\NormalMode");
    app.keyHiscore[1] = OpenSettingsKey(app.keyRoot, "Hiscore\\ChallengeMode");
    FormDefaultMusicPath(musicDefault);
#endif
}

// A store of another version (or none) is written anew with the defaults; a store that was
// there is reported after the frame is created.
void CheckVersion(const char* musicDefault)
{
    DWORD version = ReadNumber(atVersion, 0);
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
    app.windowX = static_cast<NativeInt>(ReadNumber(atPositionX, 0));
    app.windowY = static_cast<NativeInt>(ReadNumber(atPositionY, 0));

    if (ReadNumber(atExpand, 0) != 0) {
        app.appFlags |= AF_EXPAND;
        app.cellSize = EXPAND_SIZE_DEFAULT;
        CheckInBothMenus(IDM_EXPAND);
    } else {
        app.appFlags &= ~AF_EXPAND;
        app.cellSize = CELL_SIZE;
    }
    // A stored cell edge of 0, a negative one or one too large for any screen is no size:
    // the default serves instead (the store keeps what it holds).
    const DWORD expandSize = ReadNumber(atExpandSize, EXPAND_SIZE_DEFAULT);
    const bool usable = expandSize >= 1 && expandSize <= static_cast<DWORD>(EXPAND_SIZE_MAX);
    app.expandSize = static_cast<NativeInt>(usable ? expandSize : EXPAND_SIZE_DEFAULT);
    if (ReadNumber(atTopMost, 0) == 1) {
        app.appFlags |= AF_TOPMOST;
        CheckInBothMenus(IDM_TOPMOST);
    }
}

// The level table has rows for 0..2 only: any other stored level is beginner, and is
// written back so that store and state agree.
void LoadLevel()
{
    DWORD level = ReadNumber(atLevel, 0);
    if (level >= static_cast<DWORD>(LEVEL_COUNT)) {
        level = LEVEL_BEGINNER;
        WriteNumber(atLevel, level);
    }
    app.level = static_cast<NativeInt>(level);
    CheckInBothMenus(IDM_BEGINNER + level);
    app.levelColours = levelTable[level].colours;
    app.levelRows = levelTable[level].rows;
    app.levelCols = levelTable[level].cols;
}

// The mode and the program's title that goes with it, the hint display, sound and music.
void LoadSwitches()
{
    if (ReadNumber(atMode, 0) != 0) {
        app.appFlags |= AF_CHALLENGE;
        CheckInBothMenus(IDM_CHALLENGE);
        LoadAppTitle(true);
    } else {
        app.appFlags &= ~AF_CHALLENGE;
        CheckInBothMenus(IDM_NORMAL);
        LoadAppTitle(false);
    }
    if (ReadNumber(atHint, 1) == 1) {
        app.appFlags |= AF_HINT;
        CheckInBothMenus(IDM_HINT);
    }
    if (ReadNumber(atWave, 1) == 1) {
        app.appFlags |= AF_WAVE_ON;
        CheckMenuItem(app.hMainMenu, IDM_SOUND, MF_BYCOMMAND | MF_CHECKED);
    }
    if (ReadNumber(atMidi, 1) == 1) {
        app.appFlags |= AF_MIDI_ON;
        CheckMenuItem(app.hMainMenu, IDM_MUSIC, MF_BYCOMMAND | MF_CHECKED);
    }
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
        ReadText(atBitmap, BITMAP_DEFAULT, app.patternPath);
    }
    for (int i = 0; i < SOUND_COUNT; i++)
        ReadText(atEffect[i], effectDefaults[i], app.effectPath[i]);
    ReadText(atMusic, musicDefault, app.musicPath);
}

void LoadHiscores()
{
    for (int level = 0; level < LEVEL_COUNT; level++)
        for (int place = 0; place < HISCORE_PLACES; place++)
            for (int mode = 0; mode < MODE_COUNT; mode++)
                app.hiscore[mode][level][place] =
                    static_cast<HiscoreInt>(ReadHiscore(mode, level, place));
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
    app.newRank = -1;
    app.randomSeed = GetTickCount();
    app.lastEffect = -1;
}
