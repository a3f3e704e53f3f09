#include "field/fieldwnd.h"

#include "core/field.h"
#include "core/sequencer.h"
#include "field/pattern.h"
#include "field/record.h"
#include "field/render.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "state/strings.h"
#include "state/commands.h"
#include "store/settings.h"

namespace {

// The pattern chooser under the string's title.
int ChoosePatternTitled(UINT titleId)
{
    char title[STRING_SIZE];
    LoadStringA(app.hInstance, titleId, title, sizeof title);
    return ChoosePatternFile(title);
}

// Draws through a device context of the window, for the length of the call.
template <typename Draw>
void WithDC(HWND hwnd, Draw draw)
{
    HDC hdc = GetDC(hwnd);
    draw(hdc);
    ReleaseDC(hwnd, hdc);
}

FieldState* LockField(HWND hwnd)
{
    currentField = LockRecord(hwnd);
    return currentField;
}

bool IsPlaying() { return (currentField->flags & FS_PLAYING) != 0; }

void StorePatternPath() { WriteSettingText(Setting::BitmapFile1, app.patternPath); }

// The pattern goes with the window; a later load replaces it.
void DeletePattern()
{
    if (hPattern != nullptr) {
        DeleteObject(hPattern);
        hPattern = nullptr;
    }
}

// A fresh record of the current level, empty and with no pattern loaded yet.
void StartRecord(FieldState* field)
{
    currentField = field;
    field->timerId = 0;
    field->blinkFrame = 0;
    field->level = app.level;
    field->rows = app.levelRows;
    field->cols = app.levelCols;
    ResetField();
    field->flags &= ~FS_LOADED;
}

// The pattern of patternPath; when it does not load, the user is asked for one until a file
// loads or the chooser is cancelled. True when a pattern is loaded.
bool LoadStartPattern(HWND hwnd)
{
    HDC hdc = GetDC(hwnd);
    hPattern = nullptr;
    bool loaded = LoadPattern(hdc) != 0;
    if (loaded) {
        // A pattern named on the command line becomes the remembered one.
        if (app.commandLine != nullptr && app.commandLine[0] != '\0')
            StorePatternPath();
    } else {
        ShowMessage(hwnd, IDS_CHOOSE_START_PATTERN, MB_OK);
        while (!loaded && ChoosePatternTitled(IDS_CHOOSE_PATTERN)) {
            loaded = LoadPattern(hdc) != 0;
            if (loaded)
                StorePatternPath();
        }
    }
    ReleaseDC(hwnd, hdc);
    return loaded;
}

// Without its record or its pattern the field cannot work: the program ends. No game is on,
// so the frame closes without asking, and this window with it.
void QuitForWant(HWND hwnd, UINT textId)
{
    ShowMessage(hwnd, textId, MB_OK | MB_ICONEXCLAMATION);
    SendMessageA(app.hFrameWnd, WM_CLOSE, 0, 0);
}

LRESULT OnCreate(HWND hwnd)
{
    app.hFieldWnd = hwnd;
    DragAcceptFiles(hwnd, TRUE);

    const NewRecord record = MakeRecord();
    FieldState* field = record.field;
    if (field == nullptr) {
        QuitForWant(hwnd, IDS_NO_MEMORY);
        return 0;
    }
    StartRecord(field);
    if (LoadStartPattern(hwnd))
        field->flags |= FS_LOADED;
    if (!IsWindow(hwnd)) {
        // The session ended while a box was open: the window is gone, and its WM_DESTROY
        // found no record yet. The record, and a pattern loaded since, go here.
        DeletePattern();
        DropRecord(record);
        currentField = nullptr;
        return 0;
    }
    const bool loaded = (field->flags & FS_LOADED) != 0;
    KeepRecord(hwnd, record);
    if (!loaded)
        QuitForWant(hwnd, IDS_NO_PATTERN_QUITTING);
    return 0;
}

void OnDestroy(HWND hwnd)
{
    DeletePattern();
    FieldState* field = LockField(hwnd);
    if (field == nullptr)
        return;
    if (field->timerId != 0)
        KillTimer(hwnd, static_cast<UINT_PTR>(field->timerId));
    FreeRecord(hwnd, field);
    currentField = nullptr;
}

void ChangePattern(HWND hwnd)
{
    int loaded = 0;
    WithDC(hwnd, [&](HDC hdc) { loaded = LoadPattern(hdc); });
    if (loaded) {
        InvalidateRect(hwnd, nullptr, TRUE);
        StorePatternPath();
    } else {
        ShowMessage(hwnd, IDS_PATTERN_NOT_CHANGED, MB_OK);
    }
}

LRESULT OnCommand(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDM_START: WithDC(hwnd, [&](HDC hdc) { StartGame(hwnd, hdc); }); return 0;
    case IDM_PATTERN:
        if (ChoosePatternTitled(IDS_CHANGE_PATTERN))
            ChangePattern(hwnd);
        return 0;
    case IDM_MUSICFILE:
        if (IsPlaying() && (app.appFlags & AF_MIDI_ON)) {
            StartMusic();
            PauseMusic(0);
        }
        return 0;
    case IDM_MUSIC:
        if (IsPlaying()) {
            if (app.appFlags & AF_MIDI_ON) {
                StartMusic();
                PauseMusic(0);
            } else {
                StopMusic();
            }
        }
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

LRESULT OnQueryEndSession(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (IsPlaying() &&
        ShowMessage(hwnd, IDS_QUIT_DURING_GAME, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void OnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    DrawFrame(hdc);
    DrawField(hdc);
    EndPaint(hwnd, &ps);
}

// A path too long for patternPath would be cut into another file's name: it is refused as a
// file that cannot be opened, and the path stays as it was.
void OnDropFiles(HWND hwnd, HDROP drop)
{
    if (DragQueryFileA(drop, 0, nullptr, 0) >= PATH_SIZE) {
        DragFinish(drop);
        ShowMessage(app.hFrameWnd, IDS_CANNOT_OPEN_FILE, MB_OK | MB_ICONEXCLAMATION);
        ShowMessage(hwnd, IDS_PATTERN_NOT_CHANGED, MB_OK);
        return;
    }
    DragQueryFileA(drop, 0, app.patternPath, PATH_SIZE);
    DragFinish(drop);
    ChangePattern(hwnd);
}

// The level or the mode has changed: an empty field of the level's size.
void Relayout(HWND hwnd)
{
    currentField->rows = app.levelRows;
    currentField->cols = app.levelCols;
    ResetField();
    WithDC(hwnd, DrawField);
}

// Everything but creation and destruction works on the window's record.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int x = LOWORD(lParam);
    const int y = HIWORD(lParam);
    switch (msg) {
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_QUERYENDSESSION: return OnQueryEndSession(hwnd, msg, wParam, lParam);
    case WM_COMMAND: return OnCommand(hwnd, msg, wParam, lParam);
    case WM_TIMER: WithDC(hwnd, [&](HDC hdc) { OnGameTimer(hwnd, hdc, wParam); }); return 0;
    case WM_MOUSEMOVE:
        // With hints on every group shows lit already.
        if (!(app.appFlags & AF_HINT))
            WithDC(hwnd, [&](HDC hdc) { OnFieldHover(hdc, x, y); });
        return 0;
    case WM_LBUTTONDOWN: WithDC(hwnd, [&](HDC hdc) { OnFieldClick(hwnd, hdc, x, y); }); return 0;
    case WM_RBUTTONUP: ShowPopupMenu(hwnd, x, y); return 0;
    case WM_DROPFILES: OnDropFiles(hwnd, reinterpret_cast<HDROP>(wParam)); return 0;
    case FM_RELAYOUT: Relayout(hwnd); return 0;
    case FM_REPAINT: WithDC(hwnd, DrawField); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

BOOL HitTestCell(int x, int y, int* col, int* row)
{
    const int size = app.cellSize;
    if (x < size || x >= (currentField->cols + 1) * size || y < 0 ||
        y >= currentField->rows * size)
        return FALSE;
    *col = x / size - 1;
    *row = y / size;
    return TRUE;
}

void OnFieldHover(HDC hdc, int x, int y)
{
    FieldState& f = *currentField;
    if (f.timerId != 0 || !(f.flags & FS_PLAYING))
        return;
    int col;
    int row;
    if (HitTestCell(x, y, &col, &row) && Cell(col, row) > LIT_OFFSET) {
        const NativeInt code = Cell(col, row);
        if (code == f.litGroup)
            return;
        DrawGroup(hdc, f.litGroup, FALSE);
        f.litGroup = code;
        DrawGroup(hdc, code, TRUE);
        return;
    }
    DrawGroup(hdc, f.litGroup, FALSE);
    f.litGroup = 0;
}

void OnFieldClick(HWND hwnd, HDC hdc, int x, int y)
{
    const FieldState& f = *currentField;
    if (f.timerId != 0)
        return;
    const int size = app.cellSize;
    if (y < size) {
        const bool inGate = x >= (f.cols / 2) * size && x < (f.cols / 2 + 2) * size;
        const bool inCorner = x < size || x >= (f.cols + 1) * size;
        if (!(f.flags & FS_PLAYING) && inGate) {
            StartGame(hwnd, hdc);
            return;
        }
        if ((f.flags & FS_PLAYING) && inCorner) {
            StartGame(hwnd, hdc);
            return;
        }
    }
    int col;
    int row;
    if (HitTestCell(x, y, &col, &row))
        ClickCell(hwnd, hdc, col, row);
}

void ShowPopupMenu(HWND hwnd, int x, int y)
{
    POINT pt{x, y};
    ClientToScreen(hwnd, &pt);
    TrackPopupMenu(GetSubMenu(app.hPopupMenu, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, app.hFrameWnd,
                   nullptr);
}

LRESULT FIELDWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE)
        return OnCreate(hwnd);
    if (msg == WM_DESTROY) {
        OnDestroy(hwnd);
        return 0;
    }
    if (LockField(hwnd) == nullptr)  // creation failed or still under way
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    const LRESULT result = Dispatch(hwnd, msg, wParam, lParam);
    UnlockRecord(hwnd);
    return result;
}
