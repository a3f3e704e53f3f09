// Sound files made by the tests: WAV tones and small MIDI tunes.
#pragma once

#include <string>

// A 16-bit mono sine tone at 22050 Hz.
void WriteWav(const std::string& path, double seconds, double hz = 440.0);
// A Format 0 MIDI file: one note of the program (piano unless told) held for the given
// time, then its end.
void WriteMidi(const std::string& path, double seconds, int program = 0);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
