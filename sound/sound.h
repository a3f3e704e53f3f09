// Sound effects and the looping background music.
#pragma once

#include <cstdio>
#include <cstring>

// PlayEffect, StartMusic and StopMusic are the core's calls (core/outside.h).
#include "core/outside.h"
#include "platform/winapi.h"

// Whether an MCI device (an open alias, or "waveaudio") can play: its capability command
// succeeds and answers "true". Every reading of an MCI answer goes through here.
inline bool DeviceCanPlay(const char* device)
{
    char command[64];
    std::snprintf(command, sizeof command, "capability %s can play wait", device);
    char answer[8] = "";
    return mciSendStringA(command, answer, sizeof answer, nullptr) == 0 && std::strcmp(answer, "true") == 0;
}

void OpenMusic();
void CloseMusic();
void PauseMusic(int pause);
int ChooseMusicFile();
