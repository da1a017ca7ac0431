#!/usr/bin/env python3
"""Draws the launcher's artwork: the hero background, the wordmark logo and the window icons.

Run from anywhere: python3 launcher/frontend/art/draw_art.py
Needs only Python and ImageMagick's `convert` (/usr/bin/convert). The results are committed; the build
does not run this script.
"""
import math
import os
import random
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")
ICONS = os.path.join(HERE, "..", "icons")
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"

NAVY = (7, 20, 43)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def sky(y, horizon):
    # deep violet at the top, hot pink in the middle, orange at the horizon
    stops = [(0.0, (28, 16, 64)), (0.45, (150, 34, 112)), (0.8, (246, 92, 120)), (1.0, (255, 170, 96))]
    t = min(1.0, y / horizon)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


def coast_height(x):
    # a headland rising towards the right edge, with a few soft hills
    base = smooth(760, 1280, x) * 120
    hills = 14 * math.sin(x / 37.0) + 9 * math.sin(x / 13.0 + 1.3) + 5 * math.sin(x / 5.0)
    return max(0.0, base + hills * smooth(760, 900, x))


def draw_hero(path):
    w, h = 1280, 420
    horizon = 300
    sun_x, sun_y, sun_r = 1010, 282, 64
    rnd = random.Random(7)
    streaks = []
    for _ in range(26):
        y0 = rnd.uniform(40, 290)
        streaks.append((y0, rnd.uniform(-0.22, -0.08), rnd.uniform(1.0, 3.5), rnd.uniform(0.25, 0.9)))
    palms = [(1160, 236, 62), (1205, 226, 78), (1238, 232, 58)]
    out = bytearray()
    for y in range(h):
        for x in range(w):
            if y < horizon:
                c = sky(y, horizon)
                d = math.hypot(x - sun_x, y - sun_y)
                glow = math.exp(-max(0.0, d - sun_r) / 90.0) * 0.65
                c = mix(c, (255, 200, 140), glow)
                if d < sun_r:
                    band = (y - (sun_y - sun_r)) / (2 * sun_r)
                    gap = y > sun_y - 10 and int(y / 7) % 2 == 0
                    if not gap:
                        c = mix((255, 226, 120), (255, 96, 140), band)
                # pink light streaks, running up to the right
                for y0, slope, width, strength in streaks:
                    ys = y0 + slope * (x - 640)
                    dy = abs(y - ys)
                    if dy < width * 4:
                        k = math.exp(-(dy / width) ** 2) * strength * smooth(420, 980, x)
                        c = mix(c, (255, 120, 200), min(1.0, k))
                # the coast
                if horizon - y < coast_height(x):
                    c = mix((20, 8, 34), (48, 14, 52), y / horizon)
            else:
                # the sea, with the sun's reflection
                depth = (y - horizon) / (h - horizon)
                c = mix((120, 40, 100), (18, 10, 40), depth ** 0.6)
                wob = math.sin(y * 1.7 + x * 0.03) * 16
                dx = abs(x - sun_x + wob)
                if dx < sun_r * (1.2 - depth * 0.6) and int(y * 0.8) % 3 != 0:
                    c = mix(c, (255, 170, 140), 0.55 * (1 - depth))
            # palm silhouettes on the headland
            for px, py, ph in palms:
                if py - ph < y <= py + 70:
                    trunk_x = px + 10 * math.sin((py - y) / ph * 1.6)
                    if abs(x - trunk_x) < 2.6 and y > py - ph:
                        c = (18, 6, 30)
                top = py - ph
                for a in range(7):
                    ang = -math.pi / 2 + (a - 3) * 0.55
                    fx, fy = math.cos(ang), math.sin(ang)
                    rx, ry = x - (px + 10 * math.sin(1.6)), y - top
                    t = rx * math.sin(ang + math.pi / 2) + ry * 0  # projection helper
                    along = rx * (math.cos(ang) if a != 3 else 0) + ry * 0
                    del t, along
                    # leaves drawn as drooping arcs
                    for s in range(0, 44, 2):
                        lx = fx * s * 1.1 if abs(fx) > 0.05 else 0
                        ly = -abs(fy) * s * 0.35 + (s / 44.0) ** 2 * 26
                        if abs(rx - lx * (1 if a >= 3 else -1) * (1 if fx >= 0 else -1)) < 2.2 and abs(ry - ly) < 2.2:
                            c = (18, 6, 30)
                            break
            # the left third stays a calm navy field
            t = smooth(220, 820, x)
            c = mix(NAVY, c, t)
            out += bytes(int(max(0, min(255, v))) for v in c)
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(out)
        ppm = f.name
    subprocess.run([CONVERT, ppm, "-blur", "0x0.6", "-quality", "84", "-sampling-factor", "4:2:0",
                    "-strip", path], check=True)
    os.unlink(ppm)


def draw_logo(path):
    # The wordmark: SORVANE in a bold slanted face with a sunset gradient and a soft outline.
    subprocess.run([
        CONVERT, "-size", "560x276", "xc:none",
        "(", "-size", "560x276", "gradient:#ffd36e-#ff3c8e", ")",
        "(", "-size", "560x276", "xc:none", "-font", "DejaVu-Sans-Bold-Oblique", "-pointsize", "90",
        "-fill", "white", "-gravity", "center", "-annotate", "+0-18", "SORVANE", ")",
        "-delete", "0", "-compose", "CopyOpacity", "-composite",
        "(", "+clone", "-background", "#1a0630", "-shadow", "80x4+0+0", ")",
        "+swap", "-background", "none", "-compose", "over", "-layers", "merge", "+repage",
        "-gravity", "center", "-extent", "560x276",
        "(", "-size", "560x276", "xc:none", "-font", "DejaVu-Sans-Bold", "-pointsize", "26",
        "-fill", "#ffe3f1", "-gravity", "center", "-annotate", "+0+84", "L A U N C H E R", ")",
        "-compose", "over", "-composite",
        "(", "-size", "560x276", "xc:none", "-fill", "#ff5ca8",
        "-draw", "rectangle 150,182 410,185", ")", "-compose", "over", "-composite",
        "-strip", "PNG32:" + path], check=True)


def draw_icons(folder):
    os.makedirs(folder, exist_ok=True)
    big = os.path.join(folder, "icon-512.png")
    subprocess.run([
        CONVERT, "-size", "512x512", "xc:none",
        "-fill", "#07142b", "-draw", "roundrectangle 16,16 496,496 96,96",
        "(", "-size", "512x512", "gradient:#ffd36e-#ff3c8e",
        "(", "-size", "512x512", "xc:none", "-font", "DejaVu-Sans-Bold-Oblique", "-pointsize", "380",
        "-fill", "white", "-gravity", "center", "-annotate", "+0+10", "S", ")",
        "-compose", "CopyOpacity", "-composite", ")", "-compose", "over", "-composite",
        "PNG32:" + big], check=True)
    for size in (16, 32, 48, 64, 128, 256):
        subprocess.run([CONVERT, big, "-resize", "%dx%d" % (size, size), "-strip",
                        "PNG32:" + os.path.join(folder, "icon-%d.png" % size)], check=True)
    os.unlink(big)


if __name__ == "__main__":
    import sys
    wanted = set(sys.argv[1:]) or {"logo", "icons", "hero"}
    if "logo" in wanted:
        draw_logo(os.path.join(ASSETS, "sorvane-logo-BfIDPqDj.png"))
    if "icons" in wanted:
        draw_icons(ICONS)
    if "hero" in wanted:  # about a minute: every pixel is computed in Python
        draw_hero(os.path.join(ASSETS, "hero-banner-ClGh-52a.jpg"))
