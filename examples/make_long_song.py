#!/usr/bin/env python3
"""Writes examples/long_song.mid: a long, busy General MIDI piece for timing.

About 75 seconds in format 1 at 132 beats per minute, sixteen channels at
once: nine melodic voices of chords and arpeggios over the whole General MIDI
range of programs, two bass lines, a pad, a lead with pitch bends and
expression, and drums on channel 10 with a fill every eight bars. Each voice
changes its program every sixteen bars, so the song also downloads new
instruments while it plays. bench/render times it against the FluidSynth
program. Uses the helpers of make_example.py:

    python3 examples/make_long_song.py [OUT.mid]
"""
from make_example import Track, beats, note, setup, song, write

BARS = 40
PROGRESSION = [  # a chord per bar: root and triad
    (48, [48, 52, 55]), (45, [45, 48, 52]), (41, [41, 45, 48]), (43, [43, 47, 50]),
    (50, [50, 53, 57]), (43, [43, 47, 50]), (48, [48, 52, 55]), (43, [43, 47, 50]),
]
# Melodic channels (not 10), their program for each sixteen-bar section and level.
VOICES = [
    (0, [0, 4, 2, 1], 90), (1, [24, 25, 27, 26], 80), (2, [48, 49, 50, 44], 70),
    (3, [56, 57, 61, 60], 75), (4, [11, 12, 13, 8], 70), (5, [16, 19, 17, 20], 65),
    (6, [64, 65, 66, 71], 70), (7, [73, 74, 72, 75], 70), (8, [104, 105, 107, 46], 70),
]


def make():
    tempo = Track()
    tempo.meta(0, 0x03, b"Zorbi Tavik long song")
    tempo.meta(0, 0x51, (454545).to_bytes(3, "big"))  # 132 per minute

    tracks = [tempo]
    for ch, programs, volume in VOICES:
        t = part(ch, programs[0], volume, 16 + ch * 12)
        for bar in range(BARS):
            section = bar // 16
            if bar % 16 == 0 and section:
                t.add(beats(bar * 4), [0xC0 | ch, programs[section % len(programs)]])
            root, chord = PROGRESSION[bar % len(PROGRESSION)]
            start = bar * 4
            if ch % 3 == 0:  # chords on the beat
                for beat in range(4):
                    for key in chord:
                        note(t, ch, start + beat, 0.8, key + 12 * (ch % 2), 60 + beat * 8)
            elif ch % 3 == 1:  # sixteenth-note arpeggios
                for step in range(16):
                    key = chord[step % 3] + 12 * (1 + (step // 3) % 2)
                    note(t, ch, start + step * 0.25, 0.2, key, 55 + (step % 4) * 10)
            else:  # held chord with an expression swell
                for key in chord:
                    note(t, ch, start, 3.8, key + 24, 64)
                for step in range(8):
                    t.add(beats(start + step * 0.5), [0xB0 | ch, 11, 70 + step * 7])
        tracks.append(t)

    # The other channels: (channel, program, volume, pan).
    bass, bass2, pad, lead, extra, strings, drums = (
        part(*p) for p in [(10, 33, 105, 64), (11, 38, 90, 40), (12, 89, 70, 90), (13, 80, 85, 64),
                           (14, 52, 70, 100), (15, 48, 75, 30), (9, 0, 110, 64)])
    melody = [0, 4, 7, 12, 11, 7, 4, 2]
    for bar in range(BARS):
        root, chord = PROGRESSION[bar % len(PROGRESSION)]
        start = bar * 4
        for i in range(8):
            note(bass, 10, start + i * 0.5, 0.45, root - 12 + (7 if i % 4 == 2 else 0), 100)
        for i in range(4):
            note(bass2, 11, start + i, 0.9, root - 24, 90)
        for key in chord:
            note(pad, 12, start, 3.9, key, 60)
            note(strings, 15, start, 3.9, key + 12, 58)
        note(extra, 14, start, 1.9, chord[2] + 12, 60)
        note(extra, 14, start + 2, 1.9, chord[1] + 12, 60)
        for i, step in enumerate(melody):
            t = start + i * 0.5
            note(lead, 13, t, 0.45, root + 24 + step, 90)
        if bar % 2:
            for step in range(9):
                amount = min(8192 + int(4096 * (step if step <= 4 else 8 - step) / 4), 16383)
                lead.add(beats(start + 3 + step * 0.1), [0xED, amount & 0x7F, amount >> 7])
        for i in range(16):
            note(drums, 9, start + i * 0.25, 0.12, 42, 60 if i % 2 else 85)
        for b in (0, 1.5, 2.5):
            note(drums, 9, start + b, 0.25, 36, 110)
        for b in (1, 3):
            note(drums, 9, start + b, 0.25, 38, 100)
        if bar % 8 == 7:
            for i in range(8):
                note(drums, 9, start + 2 + i * 0.25, 0.2, [50, 48, 47, 45][i % 4], 100)
        if bar % 8 == 0:
            note(drums, 9, start, 1.5, 49, 100)
    lead.add(beats(BARS * 4), [0xED, 0, 64])
    return song(tracks + [bass, bass2, pad, lead, extra, strings, drums])


def part(ch, program, volume, pan):
    track = Track()
    setup(track, ch, program, volume, pan)
    return track


if __name__ == "__main__":
    write("long_song.mid", make)
