// The rules of play: exposure, erasing and scoring, and the fall of the blocks.
#pragma once

#include "state/native.h"

NativeInt MarkExposed();
void UnmarkColour(NativeInt k);
void EraseGroup(NativeInt code);
void DropBlocks();
