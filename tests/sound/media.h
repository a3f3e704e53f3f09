// Sound files made by the tests: WAV tones and small MIDI tunes.
#pragma once

#include <cstdint>
#include <string>

// A 16-bit mono sine tone at 22050 Hz.
void WriteWav(const std::string& path, double seconds, double hz = 440.0);
// A Format 0 MIDI file: one note of the program (piano unless told) held for the given
// time, then its end.
void WriteMidi(const std::string& path, double seconds, int program = 0);
// A Format 0 MIDI file of one track's events, 480 ticks a quarter; a delta time as written.
std::string MidiFormat0(const std::string& track);
std::string Vlq(uint32_t v);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
