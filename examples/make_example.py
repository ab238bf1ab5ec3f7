#!/usr/bin/env python3
"""Writes examples/example.mid: a short General MIDI piece for the instrument.

About 24 seconds in format 1: a tempo track (with a tempo change half-way),
then piano, strings, bass, a lead with pitch bends and vibrato, and drums on
channel 10. The channels set their bank (controllers 0 and 32) and program,
volume, pan, expression, modulation and sustain. Note events use running
status. Only the Python standard library is needed:

    python3 examples/make_example.py [OUT.mid]
"""
import struct
import sys
from pathlib import Path

PPQ = 480


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def add(self, tick, data):
        self.events.append((tick, len(self.events), bytes(data)))

    def meta(self, tick, kind, data):
        self.add(tick, bytes([0xFF, kind]) + vlq(len(data)) + bytes(data))

    def chunk(self):
        body = bytearray()
        last_tick = 0
        running = None
        for tick, _, data in sorted(self.events):
            body += vlq(tick - last_tick)
            last_tick = tick
            status = data[0]
            if status < 0xF0 and status == running:
                body += data[1:]  # running status
            else:
                body += data
                running = status if status < 0xF0 else None
        body += vlq(0) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def beats(b):
    return int(round(b * PPQ))


def note(track, ch, start, length, key, vel):
    track.add(beats(start), [0x90 | ch, key, vel])
    track.add(beats(start + length), [0x90 | ch, key, 0])  # note-off as velocity 0


def setup(track, ch, program, volume, pan, msb=0, lsb=0):
    track.add(0, [0xB0 | ch, 0, msb])
    track.add(0, [0xB0 | ch, 32, lsb])
    track.add(0, [0xC0 | ch, program])
    track.add(0, [0xB0 | ch, 7, volume])
    track.add(0, [0xB0 | ch, 10, pan])
    track.add(0, [0xB0 | ch, 11, 127])


BARS = 10
CHORDS = [  # root keys, two bars each
    (57, [57, 60, 64]),  # A minor
    (53, [53, 57, 60]),  # F major
    (48, [48, 52, 55]),  # C major
    (55, [55, 59, 62]),  # G major
    (57, [57, 60, 64]),
]


def make():
    tempo = Track()
    tempo.meta(0, 0x03, b"Zorbi Tavik example")
    tempo.meta(0, 0x58, [4, 2, 24, 8])
    tempo.meta(0, 0x51, (600000).to_bytes(3, "big"))  # 100 per minute
    tempo.meta(beats(4 * BARS / 2), 0x51, (500000).to_bytes(3, "big"))  # 120 per minute

    piano, strings, bass, lead, drums = Track(), Track(), Track(), Track(), Track()
    setup(piano, 0, 0, 100, 50)
    setup(strings, 1, 48, 80, 80)
    setup(bass, 2, 33, 105, 64)
    setup(lead, 3, 80, 80, 64)
    setup(drums, 9, 0, 110, 64)
    strings.add(0, [0xB0 | 1, 91, 60])  # more reverb send

    for bar in range(BARS):
        root, chord = CHORDS[(bar // 2) % len(CHORDS)]
        t = bar * 4
        # Piano: broken chords, sustain pedal each bar.
        piano.add(beats(t), [0xB0, 64, 127])
        for i in range(8):
            key = chord[i % 3] + (12 if i >= 4 else 0)
            note(piano, 0, t + i * 0.5, 0.45, key, 70 + (i % 4) * 8)
        piano.add(beats(t + 3.95), [0xB0, 64, 0])
        # Strings: the chord held with an expression swell.
        for key in chord:
            note(strings, 1, t, 3.9, key + 12, 64)
        for step in range(8):
            strings.add(beats(t + step * 0.5), [0xB1, 11, 80 + step * 6])
        # Bass: root and fifth.
        for i, key in enumerate([root - 24, root - 24, root - 17, root - 24]):
            note(bass, 2, t + i, 0.9, key, 100)
        # Drums: kick, snare, closed hi-hat; a crash every four bars.
        for i in range(8):
            note(drums, 9, t + i * 0.5, 0.25, 42, 70 if i % 2 else 90)
        for b in (0, 2.5):
            note(drums, 9, t + b, 0.25, 36, 110)
        for b in (1, 3):
            note(drums, 9, t + b, 0.25, 38, 100)
        if bar % 4 == 0:
            note(drums, 9, t, 1.0, 49, 100)

    # Lead: a melody in the second half with bends and vibrato.
    melody = [64, 67, 69, 72, 71, 69, 67, 64, 62, 64, 67, 69, 67, 64, 62, 60]
    start = 4 * BARS / 2
    for i, key in enumerate(melody):
        t = start + i
        note(lead, 3, t, 0.9, key, 96)
        if i % 4 == 3:  # bend up a whole tone and back
            for step in range(9):
                amount = 8192 + int(4096 * (step if step <= 4 else 8 - step) / 4)
                amount = min(amount, 16383)
                lead.add(beats(t + step * 0.1), [0xE3, amount & 0x7F, amount >> 7])
        if i % 4 == 1:
            lead.add(beats(t), [0xB3, 1, 64])  # modulation on
            lead.add(beats(t + 0.9), [0xB3, 1, 0])
    lead.add(beats(start + len(melody)), [0xE3, 0, 64])  # bend centred

    return song([tempo, piano, strings, bass, lead, drums])


def song(tracks):
    """A format 1 file of the tracks."""
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    return header + b"".join(t.chunk() for t in tracks)


def write(default_name, make_song):
    """Writes make_song() to the file named on the command line, else beside this script."""
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name(default_name)
    out.write_bytes(make_song())
    print(f"wrote {out}")


if __name__ == "__main__":
    write("example.mid", make)
