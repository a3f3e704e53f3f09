// Sound effects and the looping background music.
#pragma once

// PlayEffect, StartMusic and StopMusic are the core's calls (core/outside.h).
#include "core/outside.h"

void OpenMusic();
void CloseMusic();
void PauseMusic(int pause);
int ChooseMusicFile();
