#!/usr/bin/env python3
"""Makes the game's default sounds: three WAV effects and the looping MIDI tune.

    tools/make-sounds.py [output folder]     (default: data/ beside tools/)

Writes VT_START.WAV (rising chime), VT_ERASE.WAV (glassy clink), VT_OVER.WAV (falling
phrase) as 16-bit mono PCM at 22050 Hz, and PAPYRUS.MID, a General MIDI Format 1 file of
three tracks: melody (with the tempo map), bass and pad, hand drums. The output is the same
on every run.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def note_hz(midi):
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def render(length, voices):
    """Sums voices into a buffer of `length` seconds. Each voice is (start, hz, amp,
    decay per second, partials as (ratio, weight), attack seconds)."""
    n = int(length * RATE)
    buf = [0.0] * n
    for start, hz, amp, decay, partials, attack in voices:
        first = int(start * RATE)
        for i in range(first, n):
            t = (i - first) / RATE
            env = math.exp(-decay * t) * min(1.0, t / attack)
            if env < 1e-4 and t > attack:
                break
            s = 0.0
            for ratio, weight in partials:
                s += weight * math.sin(2.0 * math.pi * hz * ratio * t)
            buf[i] += amp * env * s
    # A short fade at the end so the last sample is silent.
    fade = int(0.01 * RATE)
    for i in range(fade):
        buf[n - 1 - i] *= i / fade
    return buf


def write_wav(path, buf, peak=0.8):
    top = max(1e-9, max(abs(v) for v in buf))
    scale = peak * 32767.0 / top
    frames = b"".join(struct.pack("<h", int(round(v * scale))) for v in buf)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


BELL = [(1.0, 1.0), (2.0, 0.35), (3.01, 0.12), (4.2, 0.05)]
GLASS = [(1.0, 1.0), (2.76, 0.45), (5.40, 0.22), (8.93, 0.08)]
SOFT = [(1.0, 1.0), (2.0, 0.18), (3.0, 0.06)]


def start_chime():
    # C5 E5 G5 C6, each a bell stroke, the last one ringing on.
    notes = [72, 76, 79, 84]
    voices = [(k * 0.09, note_hz(m), 1.0 if k < 3 else 1.2, 7.0 if k < 3 else 5.0, BELL, 0.004)
              for k, m in enumerate(notes)]
    return render(0.55, voices)


def erase_clink():
    # Two glass strikes a few milliseconds apart, high and quickly damped.
    voices = [(0.0, 1568.0, 1.0, 30.0, GLASS, 0.002),
              (0.012, 2093.0, 0.6, 34.0, GLASS, 0.002)]
    return render(0.15, voices)


def over_phrase():
    # A5 F5 D5 A4 falling, softer and slower, the last note long.
    notes = [(0.0, 81), (0.18, 77), (0.36, 74), (0.54, 69)]
    voices = [(t, note_hz(m), 1.0, 4.5 if m != 69 else 2.6, SOFT, 0.015) for t, m in notes]
    voices += [(t, note_hz(m) * 0.5, 0.35, 3.0, SOFT, 0.03) for t, m in notes[-1:]]
    return render(1.0, voices)


# ---------------------------------------------------------------------------------------
# The tune: a slow dance in D with a raised third and lowered second (D Eb F# G A Bb C),
# 24 bars of 4/4 at 108 beats a minute. Durations are in eighth notes.

TPQ = 480
EIGHTH = TPQ // 2
BAR = 8 * EIGHTH
TEMPO_BPM = 108

D4, Eb4, Fs4, G4, A4, Bb4, C5, D5, Eb5 = 62, 63, 66, 67, 69, 70, 72, 74, 75
R = None

PHRASE_A = [
    [(A4, 2), (Bb4, 1), (A4, 1), (G4, 2), (Fs4, 2)],
    [(G4, 2), (Fs4, 1), (G4, 1), (Bb4, 4)],
    [(A4, 3), (G4, 1), (Fs4, 2), (Eb4, 2)],
    [(D4, 2), (Eb4, 1), (Fs4, 1), (G4, 4)],
    [(Bb4, 2), (A4, 1), (G4, 1), (D5, 2), (C5, 2)],
    [(Bb4, 2), (A4, 1), (G4, 1), (Fs4, 2), (G4, 2)],
    [(A4, 2), (G4, 2), (Fs4, 2), (Eb4, 2)],
    [(D4, 6), (R, 2)],
]
PHRASE_B = [
    [(D5, 2), (Eb5, 1), (D5, 1), (C5, 2), (Bb4, 2)],
    [(C5, 2), (Bb4, 1), (C5, 1), (Eb5, 4)],
    [(D5, 3), (C5, 1), (Bb4, 2), (A4, 2)],
    [(A4, 2), (Bb4, 1), (A4, 1), (Fs4, 4)],
    [(G4, 2), (Bb4, 2), (Eb5, 2), (D5, 2)],
    [(C5, 2), (Eb5, 2), (D5, 2), (C5, 2)],
    [(Bb4, 2), (A4, 1), (G4, 1), (Fs4, 2), (Eb4, 2)],
    [(D4, 4), (A4, 2), (R, 2)],
]
# The last bar settles on the tonic and is silent well before the loop starts again.
PHRASE_A_END = PHRASE_A[:7] + [[(D4, 5), (R, 3)]]

# Chords by bar: root of the bass, and the pad's notes.
CHORDS = {
    "D": (38, [50, 54, 57]),
    "Eb": (39, [51, 55, 58]),
    "Cm": (36, [48, 51, 55]),
    "Gm": (43, [50, 55, 58]),
}
CHORDS_A = ["D", "Eb", "D", "Cm", "Gm", "Eb", "D", "D"]
CHORDS_B = ["Gm", "Cm", "D", "D", "Eb", "Cm", "D", "D"]

MELODY = PHRASE_A + PHRASE_B + PHRASE_A_END
HARMONY = CHORDS_A + CHORDS_B + CHORDS_A
BARS = len(MELODY)

LOW_CONGA, HIGH_BONGO = 64, 60
# The hand-drum pattern of each bar: low, high, rest, high, low, rest, high, rest.
DRUMS = [(LOW_CONGA, 62), (HIGH_BONGO, 44), None, (HIGH_BONGO, 40),
         (LOW_CONGA, 56), None, (HIGH_BONGO, 44), None]


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track(events, end_tick):
    """events: (tick, order, bytes); note-offs sort before note-ons at the same tick."""
    data = b""
    now = 0
    for tick, _, msg in sorted(events, key=lambda e: (e[0], e[1])):
        data += vlq(tick - now) + msg
        now = tick
    data += vlq(end_tick - now) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def note(events, tick, length, channel, key, velocity):
    events.append((tick, 1, bytes([0x90 | channel, key, velocity])))
    events.append((tick + length, 0, bytes([0x80 | channel, key, 0])))


def setup(events, channel, program, volume, reverb):
    events.append((0, -1, bytes([0xC0 | channel, program])))
    events.append((0, -1, bytes([0xB0 | channel, 7, volume])))
    events.append((0, -1, bytes([0xB0 | channel, 91, reverb])))


def tune():
    end = BARS * BAR
    conductor = [
        (0, 0, b"\xFF\x03" + vlq(7) + b"Papyrus"),
        (0, 0, b"\xFF\x51\x03" + struct.pack(">I", 60_000_000 // TEMPO_BPM)[1:]),
        (0, 0, b"\xFF\x58\x04\x04\x02\x18\x08"),
    ]

    melody = []
    setup(melody, 0, 73, 100, 40)  # flute
    for bar, notes in enumerate(MELODY):
        tick = bar * BAR
        for key, length in notes:
            if key is not None:
                accent = 84 if tick % (2 * TPQ) == 0 else 72
                note(melody, tick, length * EIGHTH - 30, 0, key, accent)
            tick += length * EIGHTH

    accomp = []
    setup(accomp, 1, 32, 96, 20)   # acoustic bass
    setup(accomp, 2, 89, 58, 60)   # warm pad
    for bar, name in enumerate(HARMONY):
        root, pad = CHORDS[name]
        tick = bar * BAR
        last = bar == BARS - 1
        note(accomp, tick, 3 * EIGHTH - 20, 1, root, 90)
        if not last:
            note(accomp, tick + 4 * EIGHTH, 2 * EIGHTH - 20, 1, root + 7, 76)
            note(accomp, tick + 6 * EIGHTH, 2 * EIGHTH - 20, 1, root + 12, 70)
        for key in pad:
            note(accomp, tick, (5 if last else 8) * EIGHTH - 40, 2, key, 46)

    drums = []
    drums.append((0, -1, bytes([0xB9, 7, 80])))
    for bar in range(BARS):
        pattern = DRUMS if bar < BARS - 1 else DRUMS[:1]
        for step, hit in enumerate(pattern):
            if hit:
                note(drums, bar * BAR + step * EIGHTH, EIGHTH // 2, 9, hit[0], hit[1])

    # Three tracks: the melody with the tempo map, the accompaniment, the hand drums.
    tracks = [track(conductor + melody, end), track(accomp, end), track(drums, end)]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TPQ)
    return header + b"".join(tracks)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    os.makedirs(out, exist_ok=True)
    write_wav(os.path.join(out, "VT_START.WAV"), start_chime())
    write_wav(os.path.join(out, "VT_ERASE.WAV"), erase_clink(), peak=0.45)
    write_wav(os.path.join(out, "VT_OVER.WAV"), over_phrase())
    with open(os.path.join(out, "PAPYRUS.MID"), "wb") as f:
        f.write(tune())


if __name__ == "__main__":
    main()
