#!/usr/bin/env python3
"""Writes the library's node and interface icons, one SVG file each, into kesto_sdk/icons/svg/.

The checked-in .svg files are the sources the build compresses into the library; this script is
how they were drawn, kept so that the set can be changed as a whole (palette, stroke, frame).

Every icon shares one style: a 288 x 288 design grid, one ink colour for outlines (stroke width
14, round caps and joins), fills from one small palette, no text, no style sheet, no script and
no reference to anything outside the document. Each file starts with a UTF-8 byte-order mark,
the XML declaration and the SVG 1.1 document type; the root is version "1.1", base profile
"full". Most icons are 288 by 288 with the view box "0 0 288.00 288.00"; the few whose frame
differs (FRAMES) draw the same grid scaled into theirs.

    tools/icons/make_icons.py [OUTPUT_DIR]
"""

import math
import os
import sys

INK = "#34404F"
BLUE = "#3B82C4"
SKY = "#9CCBF0"
YELLOW = "#F4B63F"
ORANGE = "#E8833A"
RED = "#D9534F"
GREEN = "#4FA36B"
PURPLE = "#8A6BC8"
GREY = "#AEB7C2"
LIGHT = "#E6EAEF"
WHITE = "#FFFFFF"
SW = 14  # the one stroke width of the set

# Frames other than 288 x 288 (width, height), as the view box numbers are written.
FRAMES = {
    "kesto": ("33.7539", "49.7734"),
    "closeDisabled": ("224", "224"),
    "closeHovered": ("224", "224"),
    "closeNormal": ("224", "224"),
    "closePressed": ("224", "224"),
    "remove": ("224", "224"),
    "hidden": ("256", "255.999"),
    "inherit": ("256", "255.999"),
    "visible": ("256", "255.999"),
    "layer": ("288", "287.999"),
    "subdivision": ("288", "287.999"),
    "thinFilm": ("288", "287.999"),
    "quickMaterial": ("288", "288.668"),
    "sheet": ("244.667", "251.027"),
    "voronoi": ("287.999", "288.001"),
}


# ---- Primitives --------------------------------------------------------------------------

def f(v):
    """A number as short text."""
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def stroke(width=SW, color=INK):
    return f'stroke="{color}" stroke-width="{f(width)}" stroke-linecap="round" stroke-linejoin="round"'


def circle(cx, cy, r, fill=WHITE, line=True, extra=""):
    s = f' {stroke()}' if line else ""
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"{s}{extra}/>\n'


def ellipse(cx, cy, rx, ry, fill=WHITE, line=True, extra=""):
    s = f' {stroke()}' if line else ""
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"{s}{extra}/>\n'


def rect(x, y, w, h, rx=0, fill=WHITE, line=True, extra=""):
    s = f' {stroke()}' if line else ""
    r = f' rx="{f(rx)}"' if rx else ""
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}"{r} fill="{fill}"{s}{extra}/>\n'


def path(d, fill="none", line=True, width=SW, color=INK, extra=""):
    s = f' {stroke(width, color)}' if line else ""
    return f'<path d="{d}" fill="{fill}"{s}{extra}/>\n'


def poly(points, fill=WHITE, line=True, extra=""):
    d = "M" + "L".join(f"{f(x)},{f(y)}" for x, y in points) + "Z"
    return path(d, fill, line, extra=extra)


def line(x1, y1, x2, y2, width=SW, color=INK):
    return path(f"M{f(x1)},{f(y1)}L{f(x2)},{f(y2)}", width=width, color=color)


def group(body, transform):
    return f'<g transform="{transform}">\n{body}</g>\n'


def shade(color, k):
    """`color` mixed with black (k < 0) or white (k > 0) by |k|."""
    r, g, b = (int(color[i:i + 2], 16) for i in (1, 3, 5))
    t = 255 if k > 0 else 0
    k = abs(k)
    return "#%02X%02X%02X" % tuple(round(c + (t - c) * k) for c in (r, g, b))


def gradient_id(name):
    """Element ids carry the "SVGID_" prefix, which help pages make distinct per node type, so
    that many icons can share one page."""
    return "SVGID_" + name


def gradient_ball(gid, color, gloss=0.85):
    return (f'<radialGradient id="{gradient_id(gid)}" cx="0.36" cy="0.32" r="0.78">\n'
            f'<stop offset="0" stop-color="{shade(color, gloss)}"/>\n'
            f'<stop offset="0.3" stop-color="{color}"/>\n'
            f'<stop offset="1" stop-color="{shade(color, -0.45)}"/>\n'
            f'</radialGradient>\n')


def ball(color, cx=144, cy=144, r=108, gid="ball", gloss=0.85, opacity=1.0):
    """The material ball: a shaded sphere with a highlight."""
    op = f' fill-opacity="{f(opacity)}"' if opacity < 1 else ""
    return (f"<defs>\n{gradient_ball(gid, color, gloss)}</defs>\n"
            + circle(cx, cy, r, f"url(#{gradient_id(gid)})", extra=op)
            + ellipse(cx - r * 0.36, cy - r * 0.42, r * 0.2, r * 0.12, WHITE, False,
                      f' fill-opacity="0.8" transform="rotate(-35 {f(cx - r * 0.36)} {f(cy - r * 0.42)})"'))


def badge(glyph, color=BLUE, cx=222, cy=222, r=50):
    """A round badge at the lower right; `glyph` is drawn around (0, 0) at unit size 1 = r."""
    return circle(cx, cy, r, color) + group(glyph, f"translate({f(cx)} {f(cy)})")


def ray_set(cx, cy, r1, r2, n, start=0, width=SW, color=INK):
    out = ""
    for i in range(n):
        a = math.radians(start + 360 * i / n)
        out += line(cx + r1 * math.cos(a), cy + r1 * math.sin(a), cx + r2 * math.cos(a), cy + r2 * math.sin(a),
                    width, color)
    return out


def arrow_head(x, y, angle, size=34, fill=INK):
    a = math.radians(angle)
    pts = [(x + size * math.cos(a), y + size * math.sin(a)),
           (x + size * 0.9 * math.cos(a + 2.4), y + size * 0.9 * math.sin(a + 2.4)),
           (x + size * 0.9 * math.cos(a - 2.4), y + size * 0.9 * math.sin(a - 2.4))]
    return poly(pts, fill)


def arrow(x1, y1, x2, y2, color=INK, head=34, width=SW):
    a = math.degrees(math.atan2(y2 - y1, x2 - x1))
    back = head * 0.5
    ex, ey = x2 - back * math.cos(math.radians(a)), y2 - back * math.sin(math.radians(a))
    return line(x1, y1, ex, ey, width, color) + arrow_head(ex, ey, a, head, color)


def cube(cx=144, cy=150, s=92, top=None, left=None, right=None):
    """An isometric cube whose front top corner is (cx, cy), edges about s long."""
    top = top or shade(BLUE, 0.45)
    left = left or BLUE
    right = right or shade(BLUE, -0.25)
    dx, dy = s * 0.866, s * 0.5
    c, l, r, back = (cx, cy), (cx - dx, cy - dy), (cx + dx, cy - dy), (cx, cy - 2 * dy)
    b, bl, br = (cx, cy + s), (cx - dx, cy - dy + s), (cx + dx, cy - dy + s)
    return poly([l, back, r, c], top) + poly([l, c, b, bl], left) + poly([c, r, br, b], right)


def slab(y, color, h=30, x0=40, x1=248, skew=40):
    """A flat layer seen from above at an angle."""
    return (poly([(x0 + skew, y - h), (x1, y - h), (x1 - skew, y), (x0, y)], color)
            + poly([(x0, y), (x1 - skew, y), (x1 - skew, y + 14), (x0, y + 14)], shade(color, -0.25))
            + poly([(x1 - skew, y), (x1, y - h), (x1, y - h + 14), (x1 - skew, y + 14)], shade(color, -0.4)))


def dome(fill=SKY):
    return (path("M40,200A104,104 0 0,1 248,200Z", fill)
            + line(24, 200, 264, 200))


def frame_rect(fill=WHITE):
    return rect(32, 56, 224, 176, 18, fill)


def mountains():
    return (path("M48,216L112,136L160,188L192,156L240,216Z", GREEN, line=False)
            + circle(196, 104, 22, YELLOW))


def document_page(fill=WHITE):
    return path("M72,28H176L224,76V260H72Z", fill) + path("M176,28V76H224", fill)


def checker_cells(x, y, size, n, c1=INK, c2=WHITE):
    cell = size / n
    out = rect(x, y, size, size, 0, c2, False)
    for i in range(n):
        for j in range(n):
            if (i + j) % 2 == 0:
                out += rect(x + i * cell, y + j * cell, cell, cell, 0, c1, False)
    return out


def gear(cx, cy, r, teeth=8, fill=GREY):
    pts = []
    for i in range(teeth * 2):
        a = math.pi * i / teeth
        rr = r if i % 2 == 0 else r * 0.78
        for da in (-0.16, 0.16):
            pts.append((cx + rr * math.cos(a + da), cy + rr * math.sin(a + da)))
    return poly(pts, fill) + circle(cx, cy, r * 0.32, WHITE)


def bulb(cx=144, cy=118, r=70, fill=YELLOW):
    return (path(f"M{f(cx - 36)},{f(cy + r * 0.78)}A{f(r)},{f(r)} 0 1,1 {f(cx + 36)},{f(cy + r * 0.78)}"
                 f"V{f(cy + r + 30)}H{f(cx - 36)}Z", fill)
            + line(cx - 36, cy + r + 52, cx + 36, cy + r + 52)
            + line(cx - 24, cy + r + 72, cx + 24, cy + r + 72))


def eye(open_=True):
    out = path("M24,144C64,80 104,64 144,64S224,80 264,144C224,208 184,224 144,224S64,208 24,144Z", WHITE)
    if open_:
        out += circle(144, 144, 46, BLUE) + circle(144, 144, 18, INK, False)
    return out


def cross(cx, cy, s, color=INK, width=SW * 1.6):
    return line(cx - s, cy - s, cx + s, cy + s, width, color) + line(cx - s, cy + s, cx + s, cy - s, width, color)


def plus(cx, cy, s, color=INK, width=SW * 1.6):
    return line(cx - s, cy, cx + s, cy, width, color) + line(cx, cy - s, cx, cy + s, width, color)


def question(cx, cy, s, color=INK):
    k = s / 100
    return (path(f"M{f(cx - 38 * k)},{f(cy - 30 * k)}c0-28,{f(18 * k)}-46,{f(38 * k)}-46s{f(38 * k)},{f(16 * k)},"
                 f"{f(38 * k)},{f(42 * k)}c0,{f(30 * k)}-{f(38 * k)},{f(30 * k)}-{f(38 * k)},{f(58 * k)}",
                 width=SW * 1.6 * k if k < 1 else SW * 1.6, color=color)
            + circle(cx, cy + 64 * k, 11 * k if k < 1 else 11, color, False))


def clock(cx, cy, r, fill=WHITE):
    return circle(cx, cy, r, fill) + path(f"M{f(cx)},{f(cy - r * 0.6)}V{f(cy)}L{f(cx + r * 0.45)},{f(cy + r * 0.3)}")


def swatch_circles(colors, r=62):
    out = ""
    centres = [(144, 104), (104, 172), (184, 172)]
    for (cx, cy), c in zip(centres, colors):
        out += circle(cx, cy, r, c, extra=' fill-opacity="0.85"')
    return out


def tray():
    return path("M40,176V240H248V176")


def wave(y, amp, x0=40, x1=248, n=3):
    step = (x1 - x0) / (n * 2)
    d = f"M{f(x0)},{f(y)}"
    for i in range(n * 2):
        sign = -1 if i % 2 == 0 else 1
        d += f"q{f(step / 2)},{f(sign * amp * 2)} {f(step)},0"
    return d


# ---- The icons ----------------------------------------------------------------------------

I = {}


def icon(name):
    def register(fn):
        I[name] = fn
        return fn
    return register


def simple(name, body):
    I[name] = lambda: body


# Arrows and small interface marks.
for name, angle in (("arrowRight", 0), ("arrowDown", 90), ("arrowLeft", 180), ("arrowUp", 270)):
    simple(name, group(poly([(40, 116), (156, 116), (156, 60), (252, 144), (156, 228), (156, 172), (40, 172)], GREY),
                       f"rotate({angle} 144 144)"))

for name, color in (("blueDot", BLUE), ("greenDot", GREEN), ("redDot", RED), ("yellowDot", YELLOW)):
    simple(name, circle(144, 144, 84, color))

simple("minusSign", rect(40, 120, 208, 48, 12, GREY))
simple("plusSign", path("M120,40H168V120H248V168H168V248H120V168H40V120H120Z", GREY))
simple("hamburgerMenu", rect(40, 60, 208, 36, 12, GREY) + rect(40, 126, 208, 36, 12, GREY) + rect(40, 192, 208, 36, 12, GREY))
simple("misc", circle(68, 144, 26, GREY) + circle(144, 144, 26, GREY) + circle(220, 144, 26, GREY))

CURSOR = path("M150,150L150,262L178,234L198,274L218,264L198,224L238,224Z", WHITE)
simple("autoSelectOn", rect(32, 32, 176, 176, 16, shade(GREEN, 0.7), extra=' stroke-dasharray="28 22"')
       + path("M80,120L108,148L162,92", width=SW * 1.6, color=GREEN) + CURSOR)
simple("autoSelectOff", rect(32, 32, 176, 176, 16, LIGHT, extra=' stroke-dasharray="28 22"') + CURSOR
       + line(40, 40, 248, 248, SW * 1.4, RED))

for name, fill, mark in (("closeNormal", GREY, INK), ("closeHovered", RED, WHITE),
                         ("closePressed", shade(RED, -0.35), WHITE), ("closeDisabled", LIGHT, GREY)):
    simple(name, circle(144, 144, 116, fill) + cross(144, 144, 48, mark))

simple("remove", circle(144, 144, 116, RED) + line(84, 144, 204, 144, SW * 1.8, WHITE))
simple("clone", rect(40, 40, 140, 140, 16, LIGHT) + rect(108, 108, 140, 140, 16, SKY) + plus(178, 178, 34, INK, SW * 1.3))
simple("cloneAll", rect(32, 32, 120, 120, 14, LIGHT) + rect(84, 84, 120, 120, 14, LIGHT) + rect(136, 136, 120, 120, 14, SKY)
       + plus(196, 196, 30, INK, SW * 1.3))
simple("cloneOne", rect(32, 60, 110, 110, 14, SKY) + arrow(152, 116, 204, 116) + rect(146, 150, 110, 110, 14, SKY)
       + plus(201, 205, 26, INK, SW * 1.2))
simple("copy", path("M72,72V40H232V200H200", LIGHT) + rect(56, 88, 144, 160, 12, WHITE)
       + line(88, 136, 168, 136) + line(88, 176, 168, 176) + line(88, 216, 136, 216))
simple("paste", rect(56, 48, 176, 216, 16, shade(ORANGE, 0.45)) + rect(104, 28, 80, 44, 10, GREY)
       + rect(88, 104, 112, 132, 8, WHITE) + line(112, 144, 176, 144) + line(112, 184, 176, 184))
simple("export", tray() + arrow(144, 200, 144, 44, BLUE, 60, SW * 1.6))
simple("import", tray() + arrow(144, 40, 144, 196, BLUE, 60, SW * 1.6))
simple("help", circle(144, 144, 116, SKY) + question(144, 140, 100))
simple("info", circle(144, 144, 116, SKY) + circle(144, 86, 14, INK, False) + line(144, 130, 144, 214, SW * 1.8))
simple("visible", eye(True))
simple("hidden", eye(False) + path("M40,150C80,190 112,200 144,200S208,190 248,150", width=SW)
       + line(48, 240, 240, 48, SW * 1.4, RED))
simple("inherit", rect(32, 32, 112, 88, 14, BLUE) + rect(144, 168, 112, 88, 14, SKY)
       + path("M88,120V212H128", width=SW * 1.4) + arrow_head(124, 212, 0, 34))
simple("panel", rect(28, 44, 232, 200, 16, WHITE) + rect(28, 44, 232, 40, 16, GREY) + line(104, 84, 104, 244)
       + line(128, 120, 228, 120) + line(128, 160, 228, 160) + line(128, 200, 196, 200))
simple("missing", rect(44, 44, 200, 200, 20, LIGHT, extra=' stroke-dasharray="26 20"') + question(144, 132, 80, GREY))
simple("node", rect(60, 64, 168, 160, 22, SKY) + rect(60, 64, 168, 44, 22, BLUE)
       + circle(60, 156, 18, WHITE) + circle(60, 196, 18, WHITE) + circle(228, 156, 18, YELLOW))
simple("nodeHelp", rect(36, 56, 150, 150, 20, SKY) + rect(36, 56, 150, 40, 20, BLUE)
       + badge(question(0, -6, 42, WHITE), ORANGE, 204, 204, 58))
simple("pass", rect(36, 60, 216, 168, 10, INK) + rect(64, 84, 160, 120, 6, SKY, False)
       + "".join(rect(44 + i * 44, 66, 18, 12, 3, WHITE, False) + rect(44 + i * 44, 210, 18, 12, 3, WHITE, False)
                 for i in range(5)))
simple("renderPass", rect(72, 36, 176, 136, 14, LIGHT) + rect(40, 92, 176, 136, 14, WHITE)
       + path("M56,212L104,152L136,188L160,164L200,212Z", BLUE, line=False) + circle(176, 130, 14, YELLOW, False))
simple("postEffect", frame_rect() + mountains()
       + path("M214,20L226,56L262,68L226,80L214,116L202,80L166,68L202,56Z", YELLOW))
simple("settings", gear(144, 144, 112))
simple("renderFlags", line(72, 256, 72, 36, SW * 1.3) + path("M72,44C120,20 160,76 224,48V148C160,176 120,120 72,144Z", RED))
simple("string", path("M60,96C60,72 80,60 104,60V84C92,84 88,92 88,104H104V152H60Z", INK)
       + path("M152,96C152,72 172,60 196,60V84C184,84 180,92 180,104H196V152H152Z", INK)
       + line(60, 204, 228, 204) + line(60, 240, 180, 240))
simple("number", line(112, 48, 96, 240, SW * 1.6) + line(192, 48, 176, 240, SW * 1.6)
       + line(56, 104, 240, 104, SW * 1.6) + line(48, 184, 232, 184, SW * 1.6))
simple("percent", circle(84, 84, 40, SKY) + circle(204, 204, 40, SKY) + line(228, 52, 60, 236, SW * 1.6))
simple("maths", rect(28, 28, 232, 232, 24, LIGHT) + plus(92, 92, 34) + line(162, 92, 230, 92, SW * 1.6)
       + cross(92, 196, 28) + line(162, 196, 230, 196, SW * 1.6) + circle(196, 164, 8, INK, False)
       + circle(196, 228, 8, INK, False))
simple("randomNumber", rect(44, 44, 200, 200, 36, WHITE)
       + "".join(circle(x, y, 18, INK, False) for x, y in ((96, 96), (192, 96), (144, 144), (96, 192), (192, 192))))
simple("randomColor", rect(36, 36, 100, 100, 14, RED) + rect(152, 36, 100, 100, 14, YELLOW)
       + rect(36, 152, 100, 100, 14, BLUE) + rect(152, 152, 100, 100, 14, GREEN))
simple("scalarToVector", arrow(36, 144, 116, 144) + path("M130,144C170,144 170,64 210,64") + path("M130,144H210")
       + path("M130,144C170,144 170,224 210,224") + circle(232, 64, 18, RED) + circle(232, 144, 18, GREEN)
       + circle(232, 224, 18, BLUE))
simple("vectorToScalar", circle(56, 64, 18, RED) + circle(56, 144, 18, GREEN) + circle(56, 224, 18, BLUE)
       + path("M78,64C118,64 118,144 158,144") + path("M78,144H158") + path("M78,224C118,224 118,144 158,144")
       + arrow(170, 144, 256, 144))
simple("reference", path("M128,160L160,128", width=SW * 1.4)
       + rect(36, 132, 120, 64, 32, "none", extra=' transform="rotate(-45 96 164)"')
       + rect(132, 92, 120, 64, 32, "none", extra=' transform="rotate(-45 192 124)"'))
simple("swapOrientation", path("M64,128A84,84 0 0,1 212,96", width=SW * 1.4) + arrow_head(214, 100, 70, 40)
       + path("M224,160A84,84 0 0,1 76,192", width=SW * 1.4) + arrow_head(74, 188, 250, 40))
simple("dateTime", rect(32, 52, 180, 180, 16, WHITE) + rect(32, 52, 180, 44, 16, RED)
       + line(72, 36, 72, 68) + line(172, 36, 172, 68) + clock(200, 200, 60, SKY))
simple("timeSpan", line(72, 36, 216, 36) + line(72, 252, 216, 252)
       + path("M88,36C88,108 132,120 132,144C132,168 88,180 88,252H200C200,180 156,168 156,144C156,120 200,108 200,36Z", WHITE)
       + path("M112,232C112,212 144,196 144,196S176,212 176,232Z", YELLOW, line=False)
       + path("M116,84H172C164,104 150,112 144,124C138,112 124,104 116,84Z", YELLOW, line=False))
simple("temperature", path("M116,184V60A28,28 0 0,1 172,60V184A52,52 0 1,1 116,184Z", WHITE)
       + circle(144, 224, 30, RED, False) + rect(134, 100, 20, 110, 8, RED, False)
       + line(196, 76, 228, 76) + line(196, 116, 220, 116) + line(196, 156, 228, 156))
simple("location", path("M144,260C96,196 64,156 64,112A80,80 0 1,1 224,112C224,156 192,196 144,260Z", RED)
       + circle(144, 112, 30, WHITE))
simple("tree", rect(128, 180, 32, 80, 6, shade(ORANGE, -0.35)) + circle(144, 110, 78, GREEN)
       + circle(100, 150, 44, GREEN) + circle(188, 150, 44, GREEN))
simple("water", path("M144,28C144,28 60,132 60,180A84,84 0 0,0 228,180C228,132 144,28 144,28Z", SKY)
       + path("M104,184A44,44 0 0,0 140,224", width=SW, color=WHITE))
simple("grass", "".join(path(d, "none", width=SW, color=GREEN) for d in (
    "M60,252C64,196 52,156 28,116", "M100,252C100,180 112,120 132,64", "M144,252C148,196 164,148 200,116",
    "M188,252C188,204 204,172 244,140", "M224,252C228,220 236,204 260,188")) + line(24, 252, 264, 252))
simple("grassPlane", poly([(60, 176), (268, 176), (228, 252), (20, 252)], shade(GREEN, 0.55))
       + "".join(path(d, "none", width=SW * 0.9, color=GREEN) for d in (
           "M72,212C76,160 64,128 48,96", "M116,212C116,150 128,104 148,60", "M160,212C164,160 180,124 212,96",
           "M204,212C208,172 224,148 252,128")))
simple("scatter", poly([(60, 144), (268, 144), (228, 252), (20, 252)], LIGHT)
       + "".join(circle(x, y, 14, GREEN, False) for x, y in (
           (88, 176), (140, 164), (204, 176), (68, 224), (124, 212), (180, 228), (224, 208), (160, 196)))
       + circle(144, 72, 34, GREEN) + arrow(144, 110, 144, 150, INK, 28))
simple("instancer", "".join(rect(x, y, 56, 56, 10, BLUE if (x + y) % 3 else SKY)
                             for x in (36, 116, 196) for y in (36, 116, 196)))
simple("region", rect(48, 64, 192, 160, 0, shade(SKY, 0.5), extra=' stroke-dasharray="24 18"')
       + "".join(rect(x - 14, y - 14, 28, 28, 4, BLUE) for x, y in ((48, 64), (240, 64), (48, 224), (240, 224))))
simple("xform", arrow(100, 188, 100, 36, GREEN, 44) + arrow(100, 188, 256, 188, RED, 44)
       + arrow(100, 188, 36, 252, BLUE, 44) + circle(100, 188, 16, INK, False))
simple("kesto_b", rect(28, 28, 232, 232, 40, BLUE)
       + path("M100,72V216", width=30, color=WHITE) + path("M196,72L124,144L196,216", width=30, color=WHITE))
simple("layers", slab(112, shade(BLUE, 0.5)) + slab(168, BLUE) + slab(224, shade(BLUE, -0.2)))
simple("layer", slab(176, SKY, h=60))
simple("sheet", path("M40,80C96,40 176,40 232,72V216C176,184 96,184 40,224Z", shade(SKY, 0.3))
       + path("M40,224C40,192 72,176 104,196", WHITE))
simple("liveLights", bulb(124, 108, 64) + badge(poly([(-16, -26), (28, 0), (-16, 26)], WHITE, False), GREEN, 220, 216, 46))
simple("light", bulb())
simple("pointLight", circle(144, 144, 56, YELLOW) + ray_set(144, 144, 82, 122, 8, 22.5))
simple("sun", circle(144, 144, 64, ORANGE) + ray_set(144, 144, 90, 126, 12, 0))
simple("spotLight", path("M112,96L176,96L244,252H44Z", shade(YELLOW, 0.55), line=False)
       + rect(96, 36, 96, 64, 12, GREY) + path("M112,100L176,100", width=SW) + ellipse(144, 252, 100, 10, YELLOW, False))
simple("areaLight", poly([(76, 40), (252, 40), (212, 108), (36, 108)], YELLOW)
       + "".join(arrow(x, 136, x - 20, 236, shade(YELLOW, -0.3), 30) for x in (80, 144, 208)))
simple("directionalLight", (circle(64, 64, 36, YELLOW) + arrow(120, 60, 248, 188, INK, 36) + arrow(84, 112, 212, 240, INK, 36)
                                 + arrow(40, 152, 132, 244, INK, 36)))
simple("emitter", ray_set(144, 144, 104, 132, 12, 15, SW, ORANGE) + ball(YELLOW, r=88))
simple("emitterProjector", path("M104,132L264,60V228L104,156Z", shade(YELLOW, 0.6), line=False)
       + rect(24, 104, 96, 80, 14, GREY) + circle(120, 144, 22, YELLOW)
       + "".join(circle(x, y, 10, ORANGE, False) for x, y in ((200, 120), (232, 150), (204, 176), (240, 104))))
simple("environment", dome(SKY) + circle(196, 150, 22, YELLOW) + path("M40,200L104,148L144,176L200,140L248,200Z", GREEN, line=False)
       + path("M40,200A104,104 0 0,1 248,200") + line(24, 200, 264, 200))
simple("imageDome", path("M40,200A104,104 0 0,1 248,200Z", LIGHT) + rect(96, 112, 96, 72, 8, WHITE)
       + path("M104,176L128,148L144,164L160,150L184,176Z", GREEN, line=False) + line(24, 200, 264, 200)
       + path("M40,232Q144,272 248,232", width=SW, color=GREY))
simple("skyDome", path("M40,200A104,104 0 0,1 248,200Z", SKY) + circle(112, 140, 26, YELLOW)
       + path("M148,160A20,20 0 0,1 176,140A26,26 0 0,1 220,152A16,16 0 0,1 216,176H152A12,12 0 0,1 148,160Z", WHITE)
       + line(24, 200, 264, 200))
simple("disableDome", path("M40,200A104,104 0 0,1 248,200Z", LIGHT) + line(24, 200, 264, 200)
       + line(56, 248, 232, 64, SW * 1.4, RED))
simple("groundPlane", poly([(84, 120), (204, 120), (264, 236), (24, 236)], shade(GREEN, 0.5))
       + line(144, 120, 144, 236) + line(114, 120, 84, 236) + line(174, 120, 204, 236)
       + line(64, 158, 224, 158) + line(44, 196, 244, 196) + ball(GREY, 144, 84, 36, "gp"))

# Geometry.
simple("cube", cube())
simple("sphere", f"<defs>\n{gradient_ball('sph', BLUE, 0.6)}</defs>\n" + circle(144, 144, 108, f"url(#{gradient_id('sph')})")
       + ellipse(144, 144, 108, 38, "none") + ellipse(144, 144, 42, 108, "none"))
simple("cylinder", path("M56,72V216A88,32 0 0,0 232,216V72", BLUE) + ellipse(144, 72, 88, 32, shade(BLUE, 0.45)))
simple("plane", poly([(76, 96), (268, 96), (212, 196), (20, 196)], shade(BLUE, 0.45))
       + poly([(20, 196), (212, 196), (212, 212), (20, 212)], BLUE))
simple("disk", path("M28,152A116,48 0 0,0 260,152V172A116,48 0 0,1 28,172Z", BLUE) + ellipse(144, 152, 116, 48, shade(BLUE, 0.45)))
simple("polygon", poly([(144, 28), (254, 108), (212, 240), (76, 240), (34, 108)], shade(BLUE, 0.45)))
simple("mesh", poly([(144, 28), (252, 96), (236, 220), (108, 260), (36, 160), (60, 68)], shade(BLUE, 0.45))
       + path("M144,28L136,140L252,96M136,140L236,220M136,140L108,260M136,140L36,160M136,140L60,68"))
simple("geometry", cube(96, 150, 62) + f"<defs>\n{gradient_ball('geo', ORANGE, 0.6)}</defs>\n"
       + circle(200, 188, 56, f"url(#{gradient_id('geo')})") + poly([(196, 28), (252, 124), (140, 124)], shade(GREEN, 0.3)))
simple("subdivision", rect(48, 48, 192, 192, 0, shade(BLUE, 0.45)) + line(144, 48, 144, 240) + line(48, 144, 240, 144)
       + line(96, 48, 96, 240, SW * 0.6) + line(192, 48, 192, 240, SW * 0.6) + line(48, 96, 240, 96, SW * 0.6)
       + line(48, 192, 240, 192, SW * 0.6) + circle(144, 144, 70, "none", extra=' stroke-dasharray="14 12"'))
simple("bevel", poly([(48, 104), (104, 48), (240, 48), (240, 240), (48, 240)], shade(BLUE, 0.45))
       + poly([(48, 104), (104, 48), (104, 104)], shade(BLUE, -0.1)) + path("M104,48V104H48"))
simple("clipPlane", cube(144, 170, 92, LIGHT, WHITE, LIGHT)
       + poly([(28, 150), (176, 60), (260, 120), (112, 210)], SKY, extra=' fill-opacity="0.75"'))
simple("kesto", "")  # drawn in its own frame below
simple("volumetricMaterial", cube(144, 160, 96, shade(GREY, 0.6), shade(GREY, 0.3), GREY)
       + "".join(circle(x, y, r, WHITE, False, ' fill-opacity="0.85"')
                 for x, y, r in ((104, 160, 14), (160, 196, 14), (184, 128, 14), (124, 222, 14), (208, 190, 14),
                                 (144, 96, 14))))

# Materials: the shaded ball, told apart by colour and a badge.
simple("material", ball(ORANGE))
simple("materials", ball(RED, 88, 180, 60, "m1") + ball(BLUE, 200, 180, 60, "m2") + ball(ORANGE, 144, 92, 60, "m3"))
simple("plastic", ball(RED))
simple("metal", ball(GREY, gloss=1.0))
simple("gold", ball("#E2B13C", gloss=0.95))
simple("conductor", ball("#C87533", gloss=0.95))
simple("ceramic", ball("#EFE9DC", gloss=1.0))
simple("lambert", ball("#C8724A", gloss=0.25))
simple("orenNayar", ball("#B98B6E", gloss=0.15) + "".join(circle(x, y, 5, shade("#B98B6E", -0.4), False)
                                                         for x, y in ((110, 170), (150, 200), (190, 160), (170, 120), (120, 220), (210, 196))))
simple("glass", path("M92,36H196C196,112 176,152 144,156C112,152 92,112 92,36Z", SKY, extra=' fill-opacity="0.8"')
       + line(144, 156, 144, 236) + line(100, 240, 188, 240) + path("M112,60C112,100 120,124 132,136", color=WHITE))
simple("dielectric", ball(SKY, opacity=0.85) + path("M36,200L120,150L252,190", width=SW, color=BLUE))
simple("carPaint", ball(BLUE) + "".join(circle(x, y, 6, WHITE, False) for x, y in (
    (120, 176), (168, 200), (200, 150), (96, 132), (150, 232), (204, 96), (176, 120))))
simple("urethane", circle(144, 144, 120, shade(SKY, 0.5)) + ball(GREEN, r=92, gid="u"))
simple("polypropylene", ball("#DCE6EE", gloss=0.6) + path("M88,200L120,168L152,200L184,168L216,200", color=GREY))
simple("principled", ball(ORANGE) + badge(path("M0,-30L8,-8L30,0L8,8L0,30L-8,8L-30,0L-8,-8Z", WHITE, False), BLUE))
simple("uber", ball(PURPLE) + badge(path("M-26,-14H26M-26,0H26M-26,14H26", width=SW * 0.8, color=WHITE), BLUE))
simple("pbr", ball(GREEN) + circle(222, 222, 50, WHITE) + group(checker_cells(-30, -30, 60, 3), "translate(222 222)"))
simple("quickMaterial", ball(ORANGE) + badge(poly([(6, -34), (-20, 6), (0, 6), (-6, 34), (20, -6), (0, -6)], YELLOW, False), INK))
simple("refMaterial", ball(ORANGE) + badge(path("M-22,8L-8,22M8,-22L22,-8M-14,-2L2,14", width=SW * 0.8, color=WHITE)
                                          + path("M-6,-6L6,6", width=SW * 0.8, color=WHITE), BLUE))
simple("nullMaterial", circle(144, 144, 108, LIGHT, extra=' stroke-dasharray="26 20"') + line(60, 228, 228, 60, SW * 1.4, RED))
simple("blendMaterial", ball(RED, 108, 144, 84, "b1") + ball(BLUE, 180, 144, 84, "b2", opacity=0.8))
simple("stackMaterial", slab(236, GREY, 24) + slab(196, shade(GREY, 0.4), 24) + ball(ORANGE, 144, 100, 70))
simple("layeredConductor", circle(144, 144, 120, shade(SKY, 0.55)) + ball("#C87533", r=92, gid="lc", gloss=0.95))
simple("layeredDielectric", circle(144, 144, 120, shade(SKY, 0.55)) + ball(SKY, r=92, gid="ld"))
simple("complexMaterial", ball(PURPLE, cx=128, cy=128, r=96) + badge(gear(0, 0, 34, 7, WHITE), INK, 214, 214, 50))
simple("complexLayer", slab(120, shade(PURPLE, 0.4)) + slab(184, PURPLE) + badge(gear(0, 0, 34, 7, WHITE), INK, 214, 222, 46))
simple("complexSheet", path("M40,96C96,56 176,56 232,88V200C176,168 96,168 40,208Z", shade(PURPLE, 0.4))
       + badge(gear(0, 0, 34, 7, WHITE), INK, 214, 214, 50))
simple("complexIor", document_page() + path("M96,200C120,120 140,220 160,140S196,96 204,120", color=PURPLE)
       + line(96, 232, 204, 232, SW * 0.7))
simple("subsurface", ball("#F0A58C", gloss=0.6) + path("M60,100L112,150L92,186M112,150L170,134L200,180", width=SW * 0.8, color=RED))
simple("thinFilm", f"<defs>\n<linearGradient id='{gradient_id('tf')}' x1='0' y1='0' x2='1' y2='1'>\n"
       f"<stop offset='0' stop-color='{SKY}'/>\n<stop offset='0.35' stop-color='{PURPLE}'/>\n"
       f"<stop offset='0.65' stop-color='{YELLOW}'/>\n<stop offset='1' stop-color='{GREEN}'/>\n</linearGradient>\n</defs>\n"
       + circle(144, 144, 108, f"url(#{gradient_id('tf')})", extra=' fill-opacity="0.7"') + path("M92,110A60,60 0 0,1 140,72", color=WHITE))
simple("scattering", rect(112, 40, 144, 208, 20, shade(SKY, 0.6)) + arrow(24, 144, 128, 144, ORANGE, 34)
       + "".join(arrow(150, 144, x, y, ORANGE, 26, SW * 0.8) for x, y in ((224, 72), (236, 144), (212, 216), (170, 236))))
simple("filterCaustics", path("M40,56L144,200M144,56V200M248,56L144,200", width=SW, color=ORANGE)
       + ellipse(144, 112, 112, 26, SKY) + circle(144, 216, 22, YELLOW) + ray_set(144, 216, 32, 52, 6, 210, SW * 0.8, ORANGE))
simple("flakes", "".join(poly([(x, y - s), (x + s * 0.7, y), (x, y + s), (x - s * 0.7, y)], c)
                         for x, y, s, c in ((88, 88, 44, SKY), (196, 80, 34, YELLOW), (160, 168, 52, GREY),
                                            (72, 208, 34, PURPLE), (232, 220, 30, SKY))))
simple("scratches", rect(32, 32, 224, 224, 20, GREY) + path("M64,120L200,64M80,208L232,112M120,240L180,210M60,170L110,150",
                                                             width=SW * 0.7, color=WHITE))
simple("spd", line(44, 36, 44, 248) + line(44, 248, 256, 248)
       + path("M56,232C88,232 96,80 132,80S164,180 188,160S224,88 248,104", color=ORANGE, width=SW * 1.2))
simple("spectrum", "".join(rect(32 + i * 32, 56, 32, 176, 0, c, False) for i, c in enumerate(
    ("#7B3FA0", "#3B5BC4", "#3BA0C4", "#4FA36B", "#D9CF3F", "#E8833A", "#D9534F")))
       + rect(32, 56, 224, 176, 12, "none"))
simple("tonemapping", rect(32, 32, 224, 224, 20, WHITE) + path("M56,232C120,232 120,56 232,56", color=ORANGE, width=SW * 1.2)
       + line(56, 232, 232, 56, SW * 0.6, GREY))
simple("rampInOut", rect(32, 32, 224, 224, 20, WHITE) + path("M56,232C160,232 128,56 232,56", color=BLUE, width=SW * 1.2)
       + circle(56, 232, 14, INK, False) + circle(232, 56, 14, INK, False))
simple("colorRamp", f"<defs>\n<linearGradient id='{gradient_id('cr')}'>\n<stop offset='0' stop-color='{BLUE}'/>\n"
       f"<stop offset='0.5' stop-color='{YELLOW}'/>\n<stop offset='1' stop-color='{RED}'/>\n</linearGradient>\n</defs>\n"
       + rect(28, 88, 232, 88, 14, f"url(#{gradient_id('cr')})") + poly([(60, 196), (84, 236), (36, 236)], WHITE)
       + poly([(228, 196), (252, 236), (204, 236)], WHITE) + poly([(144, 196), (168, 236), (120, 236)], WHITE))
simple("color", swatch_circles((RED, GREEN, BLUE)))
simple("colorBlend", poly([(36, 36), (252, 36), (36, 252)], RED) + poly([(252, 36), (252, 252), (36, 252)], BLUE)
       + rect(36, 36, 216, 216, 0, "none"))
simple("rgbXform", rect(40, 64, 40, 160, 8, RED) + rect(100, 104, 40, 120, 8, GREEN) + rect(160, 144, 40, 80, 8, BLUE)
       + path("M228,64A40,40 0 1,1 220,150", width=SW) + arrow_head(218, 148, 170, 30))

# Textures.
simple("texture", rect(36, 36, 216, 216, 20, shade(ORANGE, 0.6)) + path(wave(104, 22), color=ORANGE, width=SW * 1.3)
       + path(wave(160, 22), color=ORANGE, width=SW * 1.3) + path(wave(216, 22), color=ORANGE, width=SW * 1.3)
       + rect(36, 36, 216, 216, 20, "none"))
simple("checker", checker_cells(40, 40, 208, 4) + rect(40, 40, 208, 208, 0, "none"))
simple("grid", rect(40, 40, 208, 208, 0, WHITE) + "".join(line(40 + i * 52, 40, 40 + i * 52, 248, SW * 0.6) +
                                                           line(40, 40 + i * 52, 248, 40 + i * 52, SW * 0.6) for i in range(1, 4)))
simple("fileTexture", frame_rect() + mountains() + frame_rect("none"))
simple("noise", rect(36, 36, 216, 216, 20, LIGHT) + "".join(circle(x, y, r, shade(GREY, k), False) for x, y, r, k in (
    (84, 92, 34, -0.2), (170, 80, 26, 0.1), (212, 150, 30, -0.35), (120, 160, 42, -0.05), (76, 212, 24, 0.15),
    (180, 214, 30, -0.25))) + rect(36, 36, 216, 216, 20, "none"))
simple("voronoi", rect(36, 36, 216, 216, 0, shade(BLUE, 0.6))
       + path("M36,120L100,108L140,36M100,108L128,176L36,200M128,176L204,160L252,96M204,160L216,252M128,176L112,252"
              "M140,36L180,88L252,96M180,88L204,160", width=SW * 0.8) + rect(36, 36, 216, 216, 0, "none"))
simple("bumpMap", rect(36, 36, 216, 216, 20, LIGHT) + path("M36,196C64,196 64,120 100,120S136,196 164,196S200,120 224,120S248,160 252,170V252H36Z",
                                                             GREY) + rect(36, 36, 216, 216, 20, "none"))
simple("normalMap", rect(36, 36, 216, 216, 20, "#8080F0") + arrow(90, 200, 60, 96, WHITE, 30) + arrow(144, 200, 144, 88, WHITE, 30)
       + arrow(198, 200, 228, 96, WHITE, 30) + line(48, 212, 240, 212, SW, WHITE))
simple("thicknessMap", f"<defs>\n<linearGradient id='{gradient_id('tm')}'>\n<stop offset='0' stop-color='{WHITE}'/>\n"
       f"<stop offset='1' stop-color='{INK}'/>\n</linearGradient>\n</defs>\n"
       + poly([(36, 180), (252, 72), (252, 232), (36, 232)], f"url(#{gradient_id('tm')})"))
simple("triplanar", cube(144, 150, 100, shade(ORANGE, 0.5), shade(GREEN, 0.4), shade(BLUE, 0.4))
       + path("M96,150L96,210M72,136L72,196M120,164L120,224", width=SW * 0.6) + path("M168,164L240,122M168,196L240,154", width=SW * 0.6)
       + path("M104,76L184,122M144,54L224,100", width=SW * 0.6))
simple("texform", group(checker_cells(76, 76, 136, 3) + rect(76, 76, 136, 136, 0, "none"), "rotate(-15 144 144)")
       + path("M56,68A112,112 0 0,1 212,44", width=SW) + arrow_head(216, 48, 20, 32))

# Cameras and imaging.
simple("camera", rect(24, 92, 240, 152, 22, GREY) + rect(64, 60, 64, 40, 8, GREY) + circle(144, 168, 56, WHITE)
       + circle(144, 168, 32, BLUE) + circle(224, 124, 10, YELLOW, False))
simple("lens", path("M116,36C92,100 92,188 116,252H172C196,188 196,100 172,36Z", shade(SKY, 0.3))
       + path("M132,64C116,116 116,172 132,224", color=WHITE, width=SW * 0.7) + line(24, 144, 264, 144, SW * 0.7, BLUE))
simple("lensFilter", circle(144, 144, 108, shade(RED, 0.5)) + circle(144, 144, 80, shade(RED, 0.2))
       + path("M96,200L200,96M120,212L212,120M80,168L168,80", width=SW * 0.6, color=WHITE))
simple("sensor", rect(64, 64, 160, 160, 14, INK) + rect(92, 92, 104, 104, 6, GREEN, False)
       + "".join(line(x, 40, x, 64) + line(x, 224, x, 248) + line(40, x, 64, x) + line(224, x, 248, x) for x in (96, 144, 192)))
simple("dir", path("M28,72V236H260V96H140L116,72Z", YELLOW) + line(28, 120, 260, 120))
simple("path", document_page() + line(104, 124, 192, 124) + line(104, 164, 192, 164) + line(104, 204, 160, 204))

# The logo mark, drawn in its own narrow frame (33.7539 x 49.7734): a bar and a chevron.
KESTO = (f'<path d="M4,3V46.8" fill="none" {stroke(6, BLUE)}/>\n'
         f'<path d="M29.5,3L12,24.9L29.5,46.8" fill="none" {stroke(6, BLUE)}/>\n')

NAMES = [
    "areaLight", "arrowDown", "arrowLeft", "arrowRight", "arrowUp", "autoSelectOff", "autoSelectOn", "bevel",
    "blendMaterial", "blueDot", "bumpMap", "camera", "carPaint", "ceramic", "checker", "clipPlane", "clone",
    "cloneAll", "cloneOne", "closeDisabled", "closeHovered", "closeNormal", "closePressed", "color", "colorBlend",
    "colorRamp", "complexIor", "complexLayer", "complexMaterial", "complexSheet", "conductor", "copy", "cube",
    "cylinder", "dateTime", "dielectric", "dir", "directionalLight", "disableDome", "disk", "emitter",
    "emitterProjector", "environment", "export", "fileTexture", "filterCaustics", "flakes", "geometry", "glass",
    "gold", "grass", "grassPlane", "greenDot", "grid", "groundPlane", "hamburgerMenu", "help", "hidden",
    "imageDome", "import", "info", "inherit", "instancer", "kesto", "kesto_b", "lambert", "layer",
    "layeredConductor", "layeredDielectric", "layers", "lens", "lensFilter", "light", "liveLights", "location",
    "material", "materials", "maths", "mesh", "metal", "minusSign", "misc", "missing", "node", "nodeHelp", "noise",
    "normalMap", "nullMaterial", "number", "orenNayar", "panel", "pass", "paste", "path", "pbr", "percent",
    "plane", "plastic", "plusSign", "pointLight", "polygon", "polypropylene", "postEffect", "principled",
    "quickMaterial", "rampInOut", "randomColor", "randomNumber", "redDot", "refMaterial", "reference", "region",
    "remove", "renderFlags", "renderPass", "rgbXform", "scalarToVector", "scatter", "scattering", "scratches",
    "sensor", "settings", "sheet", "skyDome", "spd", "spectrum", "sphere", "spotLight", "stackMaterial", "string",
    "subdivision", "subsurface", "sun", "swapOrientation", "temperature", "texform", "texture", "thicknessMap",
    "thinFilm", "timeSpan", "tonemapping", "tree", "triplanar", "uber", "urethane", "vectorToScalar", "visible",
    "volumetricMaterial", "voronoi", "water", "xform", "yellowDot",
]


def document(name):
    w, h = FRAMES.get(name, ("288", "288"))
    view = "0 0 288.00 288.00" if (w, h) == ("288", "288") else f"0 0 {w} {h}"
    if name == "kesto":
        body = KESTO
    else:
        body = I[name]()
        if (w, h) != ("288", "288"):
            fw, fh = float(w), float(h)
            s = min(fw, fh) / 288
            body = group(body, f"translate({f((fw - 288 * s) / 2)} {f((fh - 288 * s) / 2)}) scale({s:.6g})")
    return ("\ufeff<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
            f"<svg version=\"1.1\" baseProfile=\"full\" xmlns=\"http://www.w3.org/2000/svg\" "
            f"width=\"{w}px\" height=\"{h}px\" viewBox=\"{view}\">\n"
            f"<title>{name}</title>\n{body}</svg>\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "kesto_sdk",
                                                             "icons", "svg")
    assert len(NAMES) == 152 and len(set(NAMES)) == 152 and NAMES == sorted(NAMES)
    missing = [n for n in NAMES if n not in I]
    assert not missing, missing
    os.makedirs(out, exist_ok=True)
    for name in NAMES:
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8", newline="\n") as fh:
            fh.write(document(name))


if __name__ == "__main__":
    main()
