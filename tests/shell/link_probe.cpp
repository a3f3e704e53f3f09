// A game library linked on its own: every call it makes must be found in the libraries it
// names. The calls out of the core are the linking program's to supply (core/outside.h);
// here they are weak, so that a library that implements some of them keeps its own.
#include "core/outside.h"

[[gnu::weak]] void DrawCell(HDC, int, int, NativeInt) {}
[[gnu::weak]] void DrawField(HDC) {}
[[gnu::weak]] void DrawBlink(HDC, int) {}
[[gnu::weak]] void DrawCornerLamps(HDC) {}
[[gnu::weak]] void PlayEffect(int) {}
[[gnu::weak]] void StartMusic() {}
[[gnu::weak]] void StopMusic() {}
[[gnu::weak]] void ShowIdleTitle() {}
[[gnu::weak]] void ShowPlayTitle() {}
[[gnu::weak]] void RecordHiscore() {}
[[gnu::weak]] void ShowHiscoreDialog(HWND) {}

int main() { return 0; }
