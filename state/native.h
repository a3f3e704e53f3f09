// Integer widths of the two builds: the 32-bit build works in 32-bit integers, the 16-bit
// build in 16-bit ones (its score and high scores unsigned).
#pragma once

#include <cstdint>

#ifdef VT_BUILD16
using NativeInt = int16_t;
using NativeUint = uint16_t;
using ScoreInt = uint16_t;
using HiscoreInt = uint16_t;
#else
using NativeInt = int32_t;
using NativeUint = uint32_t;
using ScoreInt = int32_t;
using HiscoreInt = uint32_t;
#endif

constexpr int MAX_SCORE = 65535;
constexpr int PATH_SIZE = 256;
