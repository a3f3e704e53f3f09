// Sound effects and the looping background music.
#pragma once

void PlayEffect(int index);
void OpenMusic();
void CloseMusic();
void StartMusic();
void StopMusic();
void PauseMusic(int pause);
int ChooseMusicFile();
