#include "shell/frame.h"

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "shell/command.h"
#include "shell/placement.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "state/strings.h"
#include "state/commands.h"
#include "store/settings.h"

namespace {

#ifndef VT_BUILD16
// True while the re-fit's own move runs, whose WM_SIZE must neither re-fit once more nor
// resume the music.
bool refitting;
#endif

void SetInactive(bool inactive)
{
    SetAppFlag(AF_INACTIVE, inactive);
    PauseMusic(inactive ? 1 : 0);
}

void OnMove(HWND hwnd)
{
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
#ifdef VT_BUILD16
    // Null while the frame is being created; the field sizes itself then.
    if (app.hFieldWnd)
        MoveWindow(app.hFieldWnd, 0, 0, WantWidth(), WantHeight(), TRUE);
    SetInactive(false);
#else
    if (refitting)
        return;
    if (app.appFlags & AF_REFIT) {
        refitting = true;
        FitFrame();
        refitting = false;
        app.appFlags &= ~AF_REFIT;
        return;
    }
    SetInactive(false);
#endif
}

}  // namespace

#ifdef VT_BUILD16
namespace {
// A dialog procedure as the generic procedure type the instance calls take.
FARPROC AsFarProc(DLGPROC proc) { return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(proc)); }
}  // namespace
#endif

void OnFrameCreate(HWND hwnd)
{
#ifdef VT_BUILD16
    app.procHiscore = MakeProcInstance(AsFarProc(HISCOREWNDPROC), app.hInstance);
    app.procHelp = MakeProcInstance(AsFarProc(HELPWNDPROC), app.hInstance);
    app.procVersion = MakeProcInstance(AsFarProc(VERSIONWNDPROC), app.hInstance);
#endif
    LoadSettings(hwnd);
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

    app.appFlags &= ~(AF_WAVE_DEVICE | AF_MIDI_DEVICE);
    if (DeviceCanPlay("waveaudio"))
        app.appFlags |= AF_WAVE_DEVICE;
    else
        EnableMenuItem(app.hMainMenu, IDM_SOUND, MF_BYCOMMAND | MF_GRAYED);
    OpenMusic();
}

LRESULT FRAMEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        OnFrameCreate(hwnd);
        return 0;
    case WM_DESTROY:
#ifdef VT_BUILD16
        FreeProcInstance(app.procHiscore);
        FreeProcInstance(app.procHelp);
        FreeProcInstance(app.procVersion);
#endif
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
#ifdef VT_BUILD16
        SetInactive(wParam == WA_INACTIVE || HIWORD(lParam) != 0);
#else
        SetInactive(LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) != 0);
#endif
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
    case WM_MENUSELECT: {
#ifdef VT_BUILD16
        bool closed = LOWORD(lParam) == 0xFFFF && HIWORD(lParam) == 0;
#else
        bool closed = HIWORD(wParam) == 0xFFFF && lParam == 0;
#endif
        SetInactive(!closed);
        return 0;
    }
    case MM_MCINOTIFY:
        // The music has played to its end: start it again, so it loops.
        if (wParam == MCI_NOTIFY_SUCCESSFUL)
            StartMusic();
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
