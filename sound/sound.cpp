// Sound effects through sndPlaySound and the background music through the MIDI sequencer.
#include "sound/sound.h"

#include <cstring>

#include "state/appstate.h"
#include "state/effects.h"
#include "state/strings.h"
#include "state/commands.h"
#include "state/menus.h"

namespace {

// "open " + a path of at most 255 bytes + " type sequencer alias vitr_mid" and its zero.
constexpr int kCommandSize = 296;
// Play in the background, nothing when the file cannot be played, never interrupt.
constexpr UINT kEffectFlags = SND_ASYNC | SND_NODEFAULT | SND_NOSTOP;

}  // namespace

void PlayEffect(int index)
{
    if (!(app.appFlags & AF_WAVE_DEVICE) || !(app.appFlags & AF_WAVE_ON))
        return;
    const Effect* effect = FindEffect(index);
    if (effect == nullptr)
        return;
    if (sndPlaySound(app.effectPath[index], kEffectFlags)) {
        app.lastEffect = index;
        return;
    }
    // Another effect is still playing: one that may not cut another cuts only its own kind.
    if (!effect->mayCut && FindEffect(app.lastEffect) != nullptr && app.lastEffect != index)
        return;
    sndPlaySound(nullptr, 0);
    sndPlaySound(app.effectPath[index], kEffectFlags);
    app.lastEffect = index;
}

void OpenMusic()
{
    static_assert(5 + (PATH_SIZE - 1) + sizeof(" type sequencer alias vitr_mid") <= kCommandSize);
    char command[kCommandSize];
    // The path is cut at its buffer's end even if a terminator is missing.
    const size_t pathLen = strnlen(app.musicPath, PATH_SIZE - 1);
    char* p = command;
    std::memcpy(p, "open ", 5);
    p += 5;
    std::memcpy(p, app.musicPath, pathLen);
    p += pathLen;
    std::memcpy(p, " type sequencer alias vitr_mid", sizeof(" type sequencer alias vitr_mid"));
    mciSendString(command, nullptr, 0, nullptr);

    const bool canPlay = DeviceCanPlay("vitr_mid");
    if (canPlay)
        app.appFlags |= AF_MIDI_DEVICE;
    ShowDeviceInMenus(IDM_MUSIC, canPlay);
}

void CloseMusic() { mciSendString("close vitr_mid", nullptr, 0, nullptr); }

void StartMusic()
{
    if (!(app.appFlags & AF_MIDI_DEVICE) || !(app.appFlags & AF_MIDI_ON))
        return;
    app.appFlags |= AF_MIDI_PLAYING;
    mciSendString("seek vitr_mid to start", nullptr, 0, nullptr);
    mciSendString("play vitr_mid notify", nullptr, 0, app.hFrameWnd);
}

void StopMusic()
{
    if (!(app.appFlags & AF_MIDI_PLAYING))
        return;
    app.appFlags &= ~AF_MIDI_PLAYING;
    mciSendString("stop vitr_mid", nullptr, 0, nullptr);
}

void PauseMusic(int pause)
{
    if (!(app.appFlags & AF_MIDI_PLAYING))
        return;
    if (pause)
        mciSendString("pause vitr_mid", nullptr, 0, nullptr);
    else if (!(app.appFlags & AF_INACTIVE))
        mciSendString("play vitr_mid notify", nullptr, 0, app.hFrameWnd);
}

int ChooseMusicFile()
{
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = OPENFILENAME_SIZE;
    ofn.hwndOwner = app.hFrameWnd;
    ofn.hInstance = app.hInstance;
    char filter[FILTER_SIZE];
    LoadFilter(IDS_MIDI_FILES, "*.mid", filter, sizeof filter);
    char title[STRING_SIZE];
    LoadStringA(app.hInstance, IDS_CHANGE_MUSIC, title, sizeof title);
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = app.musicPath;
    ofn.nMaxFile = PATH_SIZE;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE;
    return GetOpenFileNameA(&ofn);
}
