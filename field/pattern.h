// Loading the pattern bitmap from patternPath, and the dialog that picks another file.
#pragma once

#include <cstddef>

#include "platform/winapi.h"

// 1: hPattern holds the file's picture. 0: the user has been told why; hPattern is as it was.
int LoadPattern(HDC hdc);
// Nonzero: the user chose a file and patternPath holds it. 0: cancelled, patternPath as it was.
int ChoosePatternFile(LPCSTR title);

// Whether the info header, its colour table and the pixel data it describes all lie within
// the bytes read (buffer = the file after its 14-byte header; dataOffset counted from the
// start of the file). For RLE data without a stated size it records the bytes that remain
// in biSizeImage, so that the decoder is bounded by them.
bool PatternDataFits(BYTE* buffer, size_t bytesRead, size_t dataOffset);

// How many bytes after the file header the checks above and the bitmap can use, from the
// first infoBytes of them (the info header): the info header, its colour table and the pixel
// data it describes. Reading more cannot change what loads.
size_t PatternBytesWanted(const BYTE* info, size_t infoBytes, size_t dataOffset);
