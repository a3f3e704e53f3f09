/*
 * Carries out the frame's menu commands, with OnFrameCommand choosing the case and small helpers
 * doing the work. A helper changes the shared state in app first and then brings menus, store and
 * windows into line, because several of those later steps read app. The start, pattern and music
 * commands are sent on to the field window, which also gets messages to lay itself out or repaint.
 */
#include "shell/command.h"

#include <cstring>

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "shell/placement.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "state/dialogbox.h"
#include "state/menus.h"
#include "state/strings.h"
#include "state/commands.h"
#include "store/settings.h"

namespace {

// Flips one flag and returns its new state.
bool Toggle(NativeUint flag)
{
    // The flag must be a single bit for the result to mean on or off: with AF_TOPMOST, 0x0400 set
    // becomes 0 and returns false.
    app.appFlags ^= flag;
    return (app.appFlags & flag) != 0;
}

void Forward(WPARAM wParam) { SendMessageA(app.hFieldWnd, WM_COMMAND, wParam, 0); }

void SetMode(bool challenge)
{
    SetAppFlag(AF_CHALLENGE, challenge);
    ShowModeInMenus();
    WriteSetting(Setting::Mode, challenge ? 1 : 0);
    LoadAppTitle(challenge);
    StopMusic();
    ShowIdleTitle();
    SendMessageA(app.hFieldWnd, FM_RELAYOUT, 0, 0);
}

}  // namespace

void SelectLevel(int level)
{
    // Kept before app.level is overwritten, since the menu update is handed the old level.
    const int previous = app.level;
    app.level = (NativeInt)level;
    ShowLevelInMenus(previous);
    WriteSetting(Setting::Level, app.level);
}

namespace {

// Choosing the current level again also abandons a running game.
void ChooseLevel(int level)
{
    SelectLevel(level);
    const LevelInfo& row = levelTable[app.level];
    app.levelColours = row.colours;
    app.levelRows = row.rows;
    app.levelCols = row.cols;
    // FitWindow derives the size from app.levelRows and app.levelCols, so the new level's row must
    // be copied first.
    FitWindow();
    StopMusic();
    ShowIdleTitle();
    SendMessageA(app.hFieldWnd, FM_RELAYOUT, 0, 0);
}

void SwitchHint()
{
    bool on = Toggle(AF_HINT);
    ShowSwitchInMenus(IDM_HINT);
    WriteSetting(Setting::Hint, on ? 1 : 0);
    SendMessageA(app.hFieldWnd, FM_REPAINT, 0, 0);
}

void ChangeMusicFile(WPARAM wParam)
{
    // The file dialog writes the choice straight into app.musicPath; on cancel the open music is
    // left alone.
    if (!ChooseMusicFile())
        return;
    // The alias vitr_mid must be closed before OpenMusic opens the new file under the same name.
    // Stopping first clears AF_MIDI_PLAYING, so PauseMusic cannot resume the new file as if it
    // were playing.
    StopMusic();
    CloseMusic();
    WriteSettingText(Setting::MidiFile1, app.musicPath);
    OpenMusic();
    Forward(wParam);
}

// The running game goes on at the new cell size.
void SwitchExpand()
{
    bool on = Toggle(AF_EXPAND);
    ShowSwitchInMenus(IDM_EXPAND);
    WriteSetting(Setting::Expand, on ? 1 : 0);
    FitWindow();
}

void SwitchTopMost()
{
    bool on = Toggle(AF_TOPMOST);
    ShowSwitchInMenus(IDM_TOPMOST);
    WriteSetting(Setting::TopMost, on ? 1 : 0);
    ApplyTopMost();
}

void SwitchMusic(WPARAM wParam)
{
    bool on = Toggle(AF_MIDI_ON);
    ShowSwitchInMenus(IDM_MUSIC);
    WriteSetting(Setting::MidiSound, on ? 1 : 0);
    // Sent after the flip, so the field finds the new AF_MIDI_ON state.
    Forward(wParam);
}

void SwitchSound()
{
    bool on = Toggle(AF_WAVE_ON);
    ShowSwitchInMenus(IDM_SOUND);
    WriteSetting(Setting::WaveSound, on ? 1 : 0);
}

}  // namespace

int OnFrameCommand(UINT, WPARAM wParam)
{
    // The high word tells a menu choice from an accelerator; dropping it gives both the same path.
    UINT id = LOWORD(wParam);
    switch (id) {
    case IDM_START:
    case IDM_PATTERN: Forward(wParam); return 1;
    case IDM_NORMAL:
        if (app.appFlags & AF_CHALLENGE)
            SetMode(false);
        return 1;
    case IDM_CHALLENGE:
        if (!(app.appFlags & AF_CHALLENGE))
            SetMode(true);
        return 1;
    case IDM_BEGINNER:
    case IDM_INTERMEDIATE:
    // The three level IDs must stay consecutive and in this order: IDM_EXPERT gives 2, the index
    // of the expert row.
    case IDM_EXPERT: ChooseLevel((int)(id - IDM_BEGINNER)); return 1;
    case IDM_HINT: SwitchHint(); return 1;
    case IDM_MUSICFILE: ChangeMusicFile(wParam); return 1;
    case IDM_EXPAND: SwitchExpand(); return 1;
    case IDM_TOPMOST: SwitchTopMost(); return 1;
    case IDM_MUSIC: SwitchMusic(wParam); return 1;
    case IDM_SOUND: SwitchSound(); return 1;
    case IDM_HISCORE:
        ShowHiscoreDialog(app.hFrameWnd);
        return 1;
    case IDM_EXIT:
        // Goes through WM_CLOSE so that the field can still refuse the exit.
        SendMessageA(app.hFrameWnd, WM_CLOSE, 0, 0);
        return 1;
    case IDM_HOWTO:
        OpenDialog("VT_PLAY", app.hFrameWnd, Procedure::Help, HELPWNDPROC);
        return 1;
    case IDM_TIPS:
        OpenDialog("VT_INFO", app.hFrameWnd, Procedure::Help, HELPWNDPROC);
        return 1;
    case IDM_ABOUT:
        OpenDialog("VT_VERSION", app.hFrameWnd, Procedure::Version, VERSIONWNDPROC);
        return 1;
    default: return 0;
    }
}
