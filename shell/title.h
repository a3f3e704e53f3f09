// The frame's title: program name and level when idle, level and score during play.
#pragma once

void ShowIdleTitle();
void ShowPlayTitle();
