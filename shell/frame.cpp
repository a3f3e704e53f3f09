/*
 * Runs the frame window, from setting up the program in WM_CREATE to ending the message loop in
 * WM_DESTROY. Creation loads the settings, sizes the frame from them, creates the field window and
 * then probes the sound devices. After that, moves are stored, commands go to OnFrameCommand, and
 * activation, menu and size messages meet in SetInactive, which pauses or resumes the music.
 */
#include "shell/frame.h"

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "shell/command.h"
#include "shell/placement.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "state/dialogbox.h"
#include "state/menus.h"
#include "state/strings.h"
#include "state/commands.h"
#include "store/hiscore.h"
#include "store/settings.h"

namespace {

void SetInactive(bool inactive)
{
    // Set before PauseMusic, which resumes only while AF_INACTIVE is clear.
    SetAppFlag(AF_INACTIVE, inactive);
    PauseMusic(inactive ? 1 : 0);
}

void OnMove(HWND hwnd)
{
    // A minimised window reports a place off the screen; storing it would lose the user's
    // position.
    if (IsIconic(hwnd))
        return;
    RECT r;
    GetWindowRect(hwnd, &r);
    app.windowX = (NativeInt)r.left;
    WriteSetting(Setting::PositionX, app.windowX);
    app.windowY = (NativeInt)r.top;
    WriteSetting(Setting::PositionY, app.windowY);
}

void OnSize(WPARAM type)
{
    if (type == SIZE_MINIMIZED) {
        SetInactive(true);
        return;
    }
    // False marks a size caused by the fitting itself, which must not resume paused music.
    if (FollowFrameSize())
        SetInactive(false);
}

}  // namespace

void OnFrameCreate(HWND hwnd)
{
    MakeDialogInstances(HISCOREWNDPROC, HELPWNDPROC, VERSIONWNDPROC);
    LoadSettings(hwnd);
    // Needs the loaded level, position and flags, and sets the cell size from which the field's
    // width and height are computed below.
    FitWindow();
    ApplyTopMost();
    if (app.appFlags & AF_VERSION_RESET)
        ShowMessage(hwnd, IDS_VERSION_RESET,
                    MB_OK | MB_ICONEXCLAMATION);

    CreateWindowExA(0, "VT_FIELD", "", WS_CHILD | WS_VISIBLE, 0, 0, WantWidth(), WantHeight(),
                    hwnd, nullptr, app.hInstance, nullptr);
    // Without a pattern the field has closed the program already: open no devices for a
    // window that is gone.
    if (!IsWindow(hwnd))
        return;

    // Cleared before both probes: OpenMusic sets AF_MIDI_DEVICE itself, so clearing later would
    // silence the music.
    app.appFlags &= ~(AF_WAVE_DEVICE | AF_MIDI_DEVICE);
    const bool canPlay = DeviceCanPlay("waveaudio");
    if (canPlay)
        app.appFlags |= AF_WAVE_DEVICE;
    ShowDeviceInMenus(IDM_SOUND, canPlay);
    OpenMusic();
}

LRESULT FRAMEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        OnFrameCreate(hwnd);
        return 0;
    case WM_DESTROY:
        FreeDialogInstances();
        CloseMusic();
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
        OnMove(hwnd);
        return 0;
    case WM_SIZE:
        OnSize(wParam);
        return 0;
    case WM_ACTIVATE:
        SetInactive(DeactivatedBy(wParam, lParam));
        return 0;
    case WM_CLOSE:
        // During a game the field asks the user first.
        if (SendMessageA(app.hFieldWnd, WM_QUERYENDSESSION, 0, 0))
            DestroyWindow(app.hFrameWnd);
        return 0;
    case WM_COMMAND:
        if (OnFrameCommand(msg, wParam))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_MENUSELECT:
        // An open menu counts as inactive, so the music pauses until the menu closes.
        SetInactive(!MenuClosedBy(wParam, lParam));
        return 0;
    // A play command that was stopped or replaced reports another code and does not restart the
    // music.
    case MM_MCINOTIFY:
        // The music has played to its end: start it again, so it loops.
        if (wParam == MCI_NOTIFY_SUCCESSFUL)
            StartMusic();
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
