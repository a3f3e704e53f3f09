// The 16-bit build's store: the private profile VITR.INI, one section per group, numbers as
// the "%u" text of their low 16 bits. A read never writes the default.
#include <cstring>

#include "state/appstate.h"
#include "store/settings.h"
#include "store/values.h"

namespace {

constexpr LPCSTR PROFILE = "VITR.INI";

}  // namespace

const Names names = {
    {
        {"VITR", "XPOS"},     {"VITR", "YPOS"},    {"VITR", "EXPAND"},    {"VITR", "TOPMOST"},
        {"OPTION", "LEVEL"},  {"OPTION", "MODE"},  {"OPTION", "HINT"},    {"OPTION", "SOUND"},
        {"OPTION", "MUSIC"},  {"FILE", "PICTURE"}, {"FILE", "MUSIC1"},
    },
    {"VITR", "VERSION"},
    {"VITR", "EXPANDSIZE"},
    "FILE",
    &Effect::key16,
    {"HISCORE1", "HISCORE2"},
    {
        "BEGINER1", "BEGINER2", "BEGINER3", "BEGINER4", "BEGINER5",
        "MIDDLE1",  "MIDDLE2",  "MIDDLE3",  "MIDDLE4",  "MIDDLE5",
        "EXPERT1",  "EXPERT2",  "EXPERT3",  "EXPERT4",  "EXPERT5",
    },
};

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

// The profile needs no opening; the music is found in the current directory.
void OpenStore(char* musicDefault) { std::strcpy(musicDefault, "PAPYRUS.MID"); }

DWORD ReadNumber(const Place& at, DWORD def) { return ReadDwordValue(at.group, at.name, def); }
DWORD QueryNumber(const Place& at, DWORD def) { return ReadDwordValue(at.group, at.name, def); }
void WriteNumber(const Place& at, DWORD value) { WriteDwordValue(at.group, at.name, value); }

void ReadText(const Place& at, LPCSTR def, LPSTR buffer)
{
    ReadStringValue(at.group, at.name, def, buffer, PATH_SIZE);
}

void WriteText(const Place& at, LPCSTR text) { WriteStringValue(at.group, at.name, text); }
