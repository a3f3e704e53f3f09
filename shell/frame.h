// The frame (main) window: its procedure, creation, sizing and command handling.
#pragma once

#include "platform/winapi.h"

LRESULT FRAMEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void OnFrameCreate(HWND hwnd);
void FitWindow();
void ApplyTopMost();
int OnFrameCommand(UINT msg, WPARAM wParam);
void SelectLevel(int level);
