/*
 * Runs a game as a chain of timer steps on the current record. StartGame arms the fill, FillStage
 * opens the field to clicks, and ClickCell starts the blinks that end in CollapseField. That
 * either leaves the field open for the next click or arms CloseStage, which leads to another fill
 * or to ShowResult. A nonzero timerId marks a step as pending: ClickCell then ignores clicks, and
 * StartGame cancels the step.
 */
#include "core/sequencer.h"

#include "core/field.h"
#include "core/outside.h"
#include "core/rules.h"
#include "state/appstate.h"
#include "state/strings.h"

namespace {

// A timer repeats until it is killed, so each timed step calls this first to run once per
// SetGameTimer.
void KillGameTimer(HWND hwnd, NativeInt id)
{
    KillTimer(hwnd, static_cast<UINT_PTR>(id));
    currentField->timerId = 0;
}

void SetAndDraw(HDC hdc, int col, int row, NativeInt code)
{
    Cell(col, row) = code;
    DrawCell(hdc, col, row, code);
}

}  // namespace

void SetGameTimer(HWND hwnd, NativeInt id, UINT delay)
{
    while (SetTimer(hwnd, static_cast<UINT_PTR>(id), delay, nullptr) == 0) {
        if (ShowMessage(hwnd, IDS_NO_TIMER, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
            break;
    }
    // Also after Cancel: the game then stays frozen until the next start.
    currentField->timerId = id;
}

void StartGame(HWND hwnd, HDC hdc)
{
    FieldState& f = *currentField;
    // A start may cut into a running sequence: the pending step is dropped, and blinkFrame goes
    // back to 0 so that the next blink begins with its first phase.
    if (f.timerId != 0) {
        KillTimer(hwnd, static_cast<UINT_PTR>(f.timerId));
        f.timerId = 0;
        f.blinkFrame = 0;
    }
    if (f.flags & FS_PLAYING) {
        ResetField();
        DrawField(hdc);
        StopMusic();
        ShowIdleTitle();
    }
    const int g = GateColumn();
    // The gates move one column outwards: of 12 columns, 5 and 6 turn blank and 4 and 7 become
    // gates.
    SetAndDraw(hdc, g, 0, CELL_BLANK);
    SetAndDraw(hdc, f.cols - 1 - g, 0, CELL_BLANK);
    SetAndDraw(hdc, g - 1, 0, CELL_GATE);
    SetAndDraw(hdc, f.cols - g, 0, CELL_GATE);
    f.score = 0;
    ShowPlayTitle();
    SetGameTimer(hwnd, TIMER_FILL, 500);
    PlayEffect(SOUND_START);
}

void FillStage(HWND hwnd, HDC hdc)
{
    FieldState& f = *currentField;
    KillGameTimer(hwnd, TIMER_FILL);
    if (f.score == 0) {
        // The first stage of a game latches the level it is played at.
        ShowPlayTitle();
        StartMusic();
        f.level = app.level;
        f.colours = app.levelColours;
    }
    f.flags |= FS_PLAYING;
    f.litGroup = 0;
    // The fill runs from the middle outwards: with 12 columns, 5 and 6 come first, 0 and 11 last.
    for (int j = GateColumn(); j >= 0; j--) {
        for (int row = 0; row < f.rows; row++) {
            SetAndDraw(hdc, j, row, NextColour());
            SetAndDraw(hdc, f.cols - 1 - j, row, NextColour());
        }
        if (j > 0) {
            // The gate lamps run ahead of the fill along the top row.
            SetAndDraw(hdc, j - 1, 0, CELL_GATE);
            SetAndDraw(hdc, f.cols - j, 0, CELL_GATE);
        } else {
            // The corner lamps have no cell in the record, so they are drawn without being stored.
            DrawCell(hdc, -1, 0, CELL_GATE);
            DrawCell(hdc, f.cols, 0, CELL_GATE);
        }
    }
    MarkExposed();  // a fresh field always has a move
    DrawField(hdc);
}

void ClickCell(HWND hwnd, HDC, int col, int row)
{
    FieldState& f = *currentField;
    if (f.timerId != 0)
        return;
    const NativeInt code = Cell(col, row);
    // Unlit blocks lie below 100 and a hole is exactly 100, so neither answers a click.
    if (code <= LIT_OFFSET)
        return;
    EraseGroup(code);
    if (app.appFlags & AF_HINT)
        f.litGroup = code;
    SetGameTimer(hwnd, TIMER_BLINK, 100);
    PlayEffect(SOUND_ERASE);
}

void BlinkStep(HWND hwnd, HDC hdc)
{
    FieldState& f = *currentField;
    KillGameTimer(hwnd, TIMER_BLINK);
    // Frames 0 to 3 draw phases 0, 1, 0, 1; after the fourth the field collapses.
    DrawBlink(hdc, f.blinkFrame % 2);
    f.blinkFrame++;
    if (f.blinkFrame < 4) {
        SetGameTimer(hwnd, TIMER_BLINK, 100);
    } else {
        f.blinkFrame = 0;
        f.litGroup = 0;
        CollapseField(hwnd, hdc);
    }
}

void CollapseField(HWND hwnd, HDC hdc)
{
    DropBlocks();
    DrawField(hdc);
    ShowPlayTitle();
    if (MarkExposed())
        DrawField(hdc);
    else
        SetGameTimer(hwnd, TIMER_CLOSE, 500);
}

void CloseStage(HWND hwnd, HDC hdc)
{
    FieldState& f = *currentField;
    KillGameTimer(hwnd, TIMER_CLOSE);
    f.flags &= ~FS_PLAYING;
    DrawCornerLamps(hdc);

    bool cleared = false;
    // Cleared means that every cell is a hole, which must be tested before the closing loop
    // overwrites the cells.
    if (app.appFlags & AF_CHALLENGE) {
        cleared = true;
        for (int col = 0; col < f.cols && cleared; col++)
            for (int row = 0; row < f.rows; row++)
                if (Cell(col, row) != CELL_HOLE) {
                    cleared = false;
                    break;
                }
    }

    // The lamps travel from the corners to the middle, leaving wall behind them.
    const int g = GateColumn();
    // With 12 columns the lamps go from 0 and 11 to 5 and 6. This ends in the same cells as
    // ResetField, so a later StartGame needs no reset.
    for (int k = 0; k <= g; k++) {
        if (k > 0) {
            SetAndDraw(hdc, k - 1, 0, CELL_WALL);
            SetAndDraw(hdc, f.cols - k, 0, CELL_WALL);
        }
        SetAndDraw(hdc, k, 0, CELL_GATE);
        SetAndDraw(hdc, f.cols - 1 - k, 0, CELL_GATE);
        for (int row = 1; row < f.rows; row++) {
            SetAndDraw(hdc, k, row, CELL_BLANK);
            SetAndDraw(hdc, f.cols - 1 - k, row, CELL_BLANK);
        }
    }

    // The score is kept, and being above 0 it makes FillStage leave the level and the music as
    // they are.
    if ((app.appFlags & AF_CHALLENGE) && cleared) {
        SetGameTimer(hwnd, TIMER_FILL, 500);
    } else {
        StopMusic();
        SetGameTimer(hwnd, TIMER_RESULT, 500);
        PlayEffect(SOUND_OVER);
    }
}

void ShowResult(HWND hwnd, HDC)
{
    KillGameTimer(hwnd, TIMER_RESULT);
    RecordHiscore();
    app.lastScore = static_cast<HiscoreInt>(currentField->score);
    ShowHiscoreDialog(hwnd);
    ShowIdleTitle();
}

void OnGameTimer(HWND hwnd, HDC hdc, UINT_PTR id)
{
    switch (id) {
    case TIMER_FILL: FillStage(hwnd, hdc); break;
    case TIMER_BLINK: BlinkStep(hwnd, hdc); break;
    case TIMER_CLOSE: CloseStage(hwnd, hdc); break;
    case TIMER_RESULT: ShowResult(hwnd, hdc); break;
    default: break;
    }
}
