// The timed sequence of a game: start, fill, click, blink, collapse, closing, result.
#pragma once

#include "platform/winapi.h"
#include "state/native.h"

constexpr NativeInt TIMER_FILL = 1;
constexpr NativeInt TIMER_BLINK = 2;
constexpr NativeInt TIMER_CLOSE = 3;
constexpr NativeInt TIMER_RESULT = 4;

// Entries, called by the field window with itself and a device context of it.
void StartGame(HWND hwnd, HDC hdc);
void ClickCell(HWND hwnd, HDC hdc, int col, int row);
void OnGameTimer(HWND hwnd, HDC hdc, UINT_PTR id);

// Internal steps, visible for tests.
void SetGameTimer(HWND hwnd, NativeInt id, UINT delay);
void FillStage(HWND hwnd, HDC hdc);
void BlinkStep(HWND hwnd, HDC hdc);
void CollapseField(HWND hwnd, HDC hdc);
void CloseStage(HWND hwnd, HDC hdc);
void ShowResult(HWND hwnd, HDC hdc);
