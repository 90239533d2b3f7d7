#!/usr/bin/env python3
"""Draws the demo game's sprites and synthesises its sound effects.

Writes examples/demo/assets/*.png and *.wav with the standard library only,
so the committed assets can be made again exactly. Sprites use magenta
(255, 0, 255) as the colour key the game turns transparent.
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


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, drawing in (("ship", ship()), ("rock", rock(3)), ("spark", spark())):
        w, h, img = drawing
        write_png(os.path.join(OUT, name + ".png"), w, h, img)
    write_wav(os.path.join(OUT, "laser.wav"), 22050, 16, laser())
    write_wav(os.path.join(OUT, "explosion.wav"), 22050, 16, explosion())
    write_wav(os.path.join(OUT, "pickup.wav"), 11025, 8, pickup(11025))


if __name__ == "__main__":
    main()
