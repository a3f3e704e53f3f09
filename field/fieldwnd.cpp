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

FieldState* LockField(HWND hwnd)
{
    currentField = LockRecord(hwnd);
    return currentField;
}

bool IsPlaying() { return (currentField->flags & FS_PLAYING) != 0; }

void StorePatternPath() { WriteSettingText(Setting::BitmapFile1, app.patternPath); }

LRESULT OnCreate(HWND hwnd)
{
    app.hFieldWnd = hwnd;
    DragAcceptFiles(hwnd, TRUE);

    const NewRecord record = MakeRecord();
    FieldState* field = record.field;
    if (field == nullptr) {
        // Without its record the field cannot work: end the program as without a pattern.
        ShowMessage(hwnd, IDS_NO_MEMORY, MB_OK | MB_ICONEXCLAMATION);
        SendMessageA(app.hFrameWnd, WM_CLOSE, 0, 0);
        return 0;
    }
    currentField = field;
    field->timerId = 0;
    field->blinkFrame = 0;
    field->level = app.level;
    field->rows = app.levelRows;
    field->cols = app.levelCols;
    ResetField();
    field->flags &= ~FS_LOADED;

    HDC hdc = GetDC(hwnd);
    hPattern = nullptr;
    if (LoadPattern(hdc)) {
        // A pattern named on the command line becomes the remembered one.
        if (app.commandLine != nullptr && app.commandLine[0] != '\0')
            StorePatternPath();
        field->flags |= FS_LOADED;
    } else {
        ShowMessage(hwnd, IDS_CHOOSE_START_PATTERN, MB_OK);
        while (ChoosePatternTitled(IDS_CHOOSE_PATTERN)) {
            if (LoadPattern(hdc)) {
                StorePatternPath();
                field->flags |= FS_LOADED;
                break;
            }
        }
    }
    ReleaseDC(hwnd, hdc);
    if (!IsWindow(hwnd)) {
        // The session ended while a box was open: the window is gone, and its WM_DESTROY
        // found no record yet. The record, and a pattern loaded since, go here.
        if (hPattern != nullptr) {
            DeleteObject(hPattern);
            hPattern = nullptr;
        }
        DropRecord(record);
        currentField = nullptr;
        return 0;
    }
    const bool loaded = (field->flags & FS_LOADED) != 0;
    KeepRecord(hwnd, record);

    if (!loaded) {
        ShowMessage(hwnd, IDS_NO_PATTERN_QUITTING, MB_OK | MB_ICONEXCLAMATION);
        // No game is on, so the frame closes without asking, and this window with it.
        SendMessageA(app.hFrameWnd, WM_CLOSE, 0, 0);
    }
    return 0;
}

void OnDestroy(HWND hwnd)
{
    if (hPattern != nullptr) {
        DeleteObject(hPattern);
        hPattern = nullptr;
    }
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
    HDC hdc = GetDC(hwnd);
    const int loaded = LoadPattern(hdc);
    ReleaseDC(hwnd, hdc);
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
    case IDM_START: {
        HDC hdc = GetDC(hwnd);
        StartGame(hwnd, hdc);
        ReleaseDC(hwnd, hdc);
        return 0;
    }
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

// Everything but creation and destruction works on the window's record.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int x = LOWORD(lParam);
    const int y = HIWORD(lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        DrawFrame(hdc);
        DrawField(hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_QUERYENDSESSION: return OnQueryEndSession(hwnd, msg, wParam, lParam);
    case WM_COMMAND: return OnCommand(hwnd, msg, wParam, lParam);
    case WM_TIMER: {
        HDC hdc = GetDC(hwnd);
        OnGameTimer(hwnd, hdc, wParam);
        ReleaseDC(hwnd, hdc);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!(app.appFlags & AF_HINT)) {
            HDC hdc = GetDC(hwnd);
            OnFieldHover(hdc, x, y);
            ReleaseDC(hwnd, hdc);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        HDC hdc = GetDC(hwnd);
        OnFieldClick(hwnd, hdc, x, y);
        ReleaseDC(hwnd, hdc);
        return 0;
    }
    case WM_RBUTTONUP: ShowPopupMenu(hwnd, x, y); return 0;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        // A path too long for patternPath would be cut into another file's name: refuse it
        // as a file that cannot be opened, and keep the path as it was.
        if (DragQueryFileA(drop, 0, nullptr, 0) >= PATH_SIZE) {
            DragFinish(drop);
            ShowMessage(app.hFrameWnd, IDS_CANNOT_OPEN_FILE, MB_OK | MB_ICONEXCLAMATION);
            ShowMessage(hwnd, IDS_PATTERN_NOT_CHANGED, MB_OK);
            return 0;
        }
        DragQueryFileA(drop, 0, app.patternPath, PATH_SIZE);
        DragFinish(drop);
        ChangePattern(hwnd);
        return 0;
    }
    case FM_RELAYOUT: {
        currentField->rows = app.levelRows;
        currentField->cols = app.levelCols;
        ResetField();
        HDC hdc = GetDC(hwnd);
        DrawField(hdc);
        ReleaseDC(hwnd, hdc);
        return 0;
    }
    case FM_REPAINT: {
        HDC hdc = GetDC(hwnd);
        DrawField(hdc);
        ReleaseDC(hwnd, hdc);
        return 0;
    }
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
