// The 32-bit build's store: values in the registry under HKEY_CURRENT_USER
// "Software\Corvane\Vitrel", one key per group, numbers as REG_DWORD, texts as REG_SZ.
#include <cstring>

#include "state/appstate.h"
#include "store/settings.h"
#include "store/values.h"

namespace {

constexpr const char* MUSIC_FILE = "PAPYRUS.MID";

// The groups' keys, opened by OpenStore.
struct Group {
    LPCSTR path;
    HKEY* key;
};
const Group groups[] = {
    {"System", &app.keySystem},
    {"Option", &app.keyOption},
    {"Files", &app.keyFiles},
    {"Hiscore\\NormalMode", &app.keyHiscore[0]},
    {"Hiscore\\ChallengeMode", &app.keyHiscore[1]},
};

HKEY KeyOf(const Place& at)
{
    for (const Group& g : groups)
        if (std::strcmp(g.path, at.group) == 0)
            return *g.key;
    return nullptr;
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

// Data shorter than 4 bytes reads as its bytes, zero-extended.
bool QueryDword(HKEY key, LPCSTR name, DWORD* value)
{
    DWORD type = 0, size = sizeof *value;
    *value = 0;
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
           ERROR_SUCCESS;
}

}  // namespace

const Names names = {
    {
        {"System", "PositionX"}, {"System", "PositionY"}, {"Option", "Expand"},
        {"Option", "TopMost"},   {"Option", "Level"},     {"Option", "Mode"},
        {"Option", "Hint"},      {"Option", "WaveSound"}, {"Option", "MidiSound"},
        {"Files", "BitmapFile1"}, {"Files", "MidiFile1"},
    },
    {"System", "Version"},
    {"Option", "ExpandSize"},
    "Files",
    &Effect::key32,
    {"Hiscore\\NormalMode", "Hiscore\\ChallengeMode"},
    {
        "Begin1",  "Begin2",  "Begin3",  "Begin4",  "Begin5",
        "Middle1", "Middle2", "Middle3", "Middle4", "Middle5",
        "Expert1", "Expert2", "Expert3", "Expert4", "Expert5",
    },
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

DWORD ReadDwordValue(HKEY key, LPCSTR name, DWORD def)
{
    DWORD value;
    if (QueryDword(key, name, &value))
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

void OpenStore(char* musicDefault)
{
    app.keyRoot = OpenSettingsKey(HKEY_CURRENT_USER, "Software\\Corvane\\Vitrel");
    for (const Group& g : groups)
        *g.key = OpenSettingsKey(app.keyRoot, g.path);
    FormDefaultMusicPath(musicDefault);
}

DWORD ReadNumber(const Place& at, DWORD def) { return ReadDwordValue(KeyOf(at), at.name, def); }

DWORD QueryNumber(const Place& at, DWORD def)
{
    DWORD value;
    return QueryDword(KeyOf(at), at.name, &value) ? value : def;
}

void WriteNumber(const Place& at, DWORD value) { WriteDwordValue(KeyOf(at), at.name, value); }

void ReadText(const Place& at, LPCSTR def, LPSTR buffer)
{
    ReadStringValue(KeyOf(at), at.name, def, buffer, PATH_SIZE);
}

void WriteText(const Place& at, LPCSTR text) { WriteStringValue(KeyOf(at), at.name, text); }
