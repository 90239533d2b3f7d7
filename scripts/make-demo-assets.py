#!/usr/bin/env python3
"""Draws the demo game's sprites, synthesises its sound effects and writes
its pause music.

Writes examples/demo/assets/*.png, *.wav and pause.mid with the standard
library only, so the committed assets can be made again exactly. Sprites use
magenta (255, 0, 255) as the colour key the game turns transparent.
"""
import math
import os
import random
import struct
import wave
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "demo", "assets")
KEY = (255, 0, 255, 255)


def write_png(path, width, height, pixels):
    """pixels: list of rows of (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def canvas(w, h, fill=KEY):
    return [[fill for _ in range(w)] for _ in range(h)]


def inside_triangle(px, py, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((px, py), a, b), side((px, py), b, c), side((px, py), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def ship():
    w = h = 48
    img = canvas(w, h)
    hull = ((24, 3), (43, 44), (5, 44))
    cockpit = ((24, 14), (30, 30), (18, 30))
    for y in range(h):
        for x in range(w):
            cx, cy = x + 0.5, y + 0.5
            if inside_triangle(cx, cy, *hull):
                shade = 150 + int(90 * (1 - abs(cx - 24) / 20))
                img[y][x] = (shade // 2, shade, 255, 255)
            if inside_triangle(cx, cy, *cockpit):
                img[y][x] = (255, 240, 120, 255)
            if 38 <= y <= 44 and (10 <= x <= 16 or 32 <= x <= 38):
                img[y][x] = (255, 110, 40, 255)
    return w, h, img


def rock(seed):
    rnd = random.Random(seed)
    w = h = 64
    img = canvas(w, h)
    bumps = [rnd.uniform(0.8, 1.0) for _ in range(12)]
    craters = [(rnd.uniform(18, 46), rnd.uniform(18, 46), rnd.uniform(3, 7)) for _ in range(5)]
    for y in range(h):
        for x in range(w):
            dx, dy = x + 0.5 - 32, y + 0.5 - 32
            angle = (math.atan2(dy, dx) + math.pi) / (2 * math.pi) * 12
            i = int(angle) % 12
            t = angle - int(angle)
            radius = 29 * (bumps[i] * (1 - t) + bumps[(i + 1) % 12] * t)
            dist = math.hypot(dx, dy)
            if dist <= radius:
                light = 0.55 + 0.45 * max(0.0, (-dx - dy) / (radius * 1.5))
                for cx, cy, cr in craters:
                    if math.hypot(x - cx, y - cy) < cr:
                        light *= 0.7
                g = int(150 * light)
                img[y][x] = (g + 20, g + 10, g, 255)
    return w, h, img


def spark():
    w = h = 16
    img = canvas(w, h, (0, 0, 0, 0))
    for y in range(h):
        for x in range(w):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8) / 8
            a = max(0.0, 1 - d) ** 1.5
            img[y][x] = (255, int(200 + 55 * a), int(120 * a), int(255 * a))
    return w, h, img


def write_wav(path, rate, bits, samples):
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(bits // 8)
        f.setframerate(rate)
        if bits == 8:
            f.writeframes(bytes(max(0, min(255, int(128 + 127 * s))) for s in samples))
        else:
            f.writeframes(b"".join(struct.pack("<h", max(-32768, min(32767, int(32767 * s)))) for s in samples))


def laser(rate=22050):
    n = int(rate * 0.18)
    out, phase = [], 0.0
    for i in range(n):
        t = i / n
        phase += 2 * math.pi * (1800 - 1400 * t) / rate
        out.append(0.5 * (1 - t) * (1 if math.sin(phase) >= 0 else -1))
    return out


def explosion(rate=22050):
    rnd = random.Random(7)
    n = int(rate * 0.7)
    out, low = [], 0.0
    for i in range(n):
        t = i / n
        low += 0.08 * (rnd.uniform(-1, 1) - low)
        out.append(3.0 * low * (1 - t) ** 2)
    return out


def pickup(rate=22050):
    n = int(rate * 0.25)
    out = []
    for i in range(n):
        t = i / n
        freq = 660 if t < 0.5 else 990
        out.append(0.45 * math.sin(2 * math.pi * freq * i / rate) * (1 - t))
    return out


def write_midi(path, division, tracks):
    """A format-1 Standard MIDI File; tracks: lists of (tick, bytes), any order."""
    def varlen(value):
        groups = [value & 0x7F]
        while value > 0x7F:
            value >>= 7
            groups.append((value & 0x7F) | 0x80)
        return bytes(reversed(groups))

    body = b""
    for events in tracks:
        # Note-offs before note-ons at the same tick, so a repeated key restarts.
        ordered = sorted(events, key=lambda e: (e[0], 0 if (e[1][0] & 0xF0) == 0x80 else 1))
        data, now = b"", 0
        for tick, message in ordered:
            data += varlen(tick - now) + message
            now = tick
        data += varlen(0) + b"\xff\x2f\x00"
        body += b"MTrk" + struct.pack(">I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), division) + body)


def pause_music():
    """120 per minute (two beats a second), 4/4. Bar 1 is an opening chord;
    bars 2 to 5 (2 s to 10 s) are the loop the game repeats while paused;
    bar 6 is an ending it never reaches."""
    q = 480  # ticks a quarter note
    bar = 4 * q
    conductor = [(0, b"\xff\x03\x0cPause screen"), (0, b"\xff\x58\x04\x04\x02\x18\x08"),
                 (0, b"\xff\x51\x03" + struct.pack(">I", 500000)[1:]), (bar, b"\xff\x06\x04loop"),
                 (5 * bar, b"\xff\x06\x03end"), (6 * bar, b"\xff\x01\x00")]
    # A minor, F, C, G: the loop; the opening and the ending rest on A minor.
    chords = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)]
    bells, bass, pad = [(0, b"\xc0\x0b"), (0, b"\xb0\x07\x64")], [(0, b"\xc1\x21"), (0, b"\xb1\x07\x5a")], \
        [(0, b"\xc2\x59"), (0, b"\xb2\x07\x46")]

    def note(track, channel, tick, length, key, velocity):
        track.append((tick, bytes([0x90 | channel, key, velocity])))
        track.append((tick + length, bytes([0x80 | channel, key, 0])))

    for b, chord in enumerate([chords[0]] + chords + [chords[0]]):
        start = b * bar
        for key in chord:
            note(pad, 2, start, bar - q // 8, key, 50)
        note(bass, 1, start, 2 * q - q // 8, chord[0] - 12, 90)
        note(bass, 1, start + 2 * q, 2 * q - q // 8, chord[0] - 12 if b % 2 else chord[2] - 24, 80)
        if b == 0 or b == 5:
            # The opening and the ending: the chord rising in quarter notes.
            for i, key in enumerate((chord[0], chord[1], chord[2], chord[0] + 12)):
                note(bells, 0, start + i * q, q, key + 12, 84)
            continue
        # Eighth-note arpeggio up and back down over two octaves.
        pattern = [chord[0], chord[1], chord[2], chord[0] + 12, chord[1] + 12, chord[2] + 12, chord[0] + 12, chord[2]]
        for i, key in enumerate(pattern):
            note(bells, 0, start + i * q // 2, q // 2, key + 12, 84 if i % 2 == 0 else 68)
    return 480, [conductor, bells, bass, pad]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, drawing in (("ship", ship()), ("rock", rock(3)), ("spark", spark())):
        w, h, img = drawing
        write_png(os.path.join(OUT, name + ".png"), w, h, img)
    write_wav(os.path.join(OUT, "laser.wav"), 22050, 16, laser())
    write_wav(os.path.join(OUT, "explosion.wav"), 22050, 16, explosion())
    write_wav(os.path.join(OUT, "pickup.wav"), 11025, 8, pickup(11025))
    division, tracks = pause_music()
    write_midi(os.path.join(OUT, "pause.mid"), division, tracks)


if __name__ == "__main__":
    main()
