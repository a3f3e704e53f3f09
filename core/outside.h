// Every call the game core makes out of itself to the program's other folders. The folders
// that own them implement these (noted beside each group); the core's tests implement them
// all again with a recorder. Timers and the message box that offers to retry a timer are the
// platform layer's own calls (platform/winapi.h).
#pragma once

#include "platform/winapi.h"
#include "state/native.h"

// Drawing the field window (field/render.cpp). DrawCell draws one cell of the field, col -1
// and cols being the corner lamps; DrawBlink draws the erased group in one of its two
// phases; DrawCornerLamps shows whether a game is on.
void DrawCell(HDC hdc, int col, int row, NativeInt code);
void DrawField(HDC hdc);
void DrawBlink(HDC hdc, int phase);
void DrawCornerLamps(HDC hdc);

// The effects and the music (sound/sound.cpp).
void PlayEffect(int index);
void StartMusic();
void StopMusic();

// The frame's titles (shell/title.cpp): the program and level when idle, the level and the
// score during play.
void ShowIdleTitle();
void ShowPlayTitle();

// The high-score table (store/): recording the finished game's score (scores.cpp), and the
// result dialog that shows the table, owned by the window (hiscore.cpp).
void RecordHiscore();
void ShowHiscoreDialog(HWND owner);
