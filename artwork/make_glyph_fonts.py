#!/usr/bin/env python3
"""Draws the two glyph fonts of the GUI library as TrueType files.

JQGlyphsEx.jqfont: menu, button and title-bar glyphs and the mixer icons.
JQCursors.jqfont: the mouse cursors, each with its hotspot at the glyph origin
(x = 0 on the baseline).

Every glyph is drawn here from straight-edged polygons (circles are fine
polygons), filled outlines clockwise and holes counter-clockwise, so that
emboldening grows every stroke evenly. Usage: make_glyph_fonts.py OUTPUT_FOLDER
"""

import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000


# ---- shapes: each is a list of contours, a contour a list of (x, y) ----

def area(c):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(c, c[1:] + c[:1])) / 2


def oriented(c, clockwise=True):
    # TrueType fills clockwise contours (negative signed area with y up).
    if (area(c) < 0) != clockwise:
        c = list(reversed(c))
    return c


def poly(*pts):
    return [oriented(list(pts))]


def rect(x0, y0, x1, y1):
    return poly((x0, y0), (x0, y1), (x1, y1), (x1, y0))


def circle_pts(cx, cy, r, n=40):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def disc(cx, cy, r):
    return [oriented(circle_pts(cx, cy, r))]


def ring(cx, cy, r_out, r_in):
    return [oriented(circle_pts(cx, cy, r_out)), oriented(circle_pts(cx, cy, r_in), clockwise=False)]


def frame(x0, y0, x1, y1, w, top=None):
    top = w if top is None else top
    return [oriented([(x0, y0), (x0, y1), (x1, y1), (x1, y0)]),
            oriented([(x0 + w, y0 + w), (x0 + w, y1 - top), (x1 - w, y1 - top), (x1 - w, y0 + w)], clockwise=False)]


def stroke(pts, w, caps=True):
    """A polyline of width w: one quad per segment, square joints."""
    out = []
    h = w / 2
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * h, dx / length * h
        out += poly((x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny))
    if caps:
        for (x, y) in pts[1:-1]:
            out += disc(x, y, h)
    return out


def arrow_head(tip, direction, length, width):
    """A filled triangle pointing along direction (dx, dy) with its tip at tip."""
    tx, ty = tip
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    bx, by = tx - dx * length, ty - dy * length
    return poly((tx, ty), (bx - dy * width / 2, by + dx * width / 2), (bx + dy * width / 2, by - dx * width / 2))


def double_arrow(p0, p1, shaft, head_len, head_w):
    (x0, y0), (x1, y1) = p0, p1
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    return (stroke([(x0 + ux * head_len * 0.9, y0 + uy * head_len * 0.9),
                    (x1 - ux * head_len * 0.9, y1 - uy * head_len * 0.9)], shaft) +
            arrow_head(p1, (dx, dy), head_len, head_w) + arrow_head(p0, (-dx, -dy), head_len, head_w))


def translate(shape, dx, dy):
    return [[(x + dx, y + dy) for x, y in c] for c in shape]


def scale(shape, s, cx=0, cy=0):
    return [[(cx + (x - cx) * s, cy + (y - cy) * s) for x, y in c] for c in shape]


# Seven-segment digits, for the numbered icon pictures.
SEGMENTS = {'0': 'abcdef', '1': 'bc', '2': 'abged', '3': 'abgcd', '4': 'fgbc', '5': 'afgcd',
            '6': 'afgedc', '7': 'abc', '8': 'abcdefg', '9': 'abcdfg'}


def digit(ch, x, y, w, h, t):
    """Digit ch with its lower left corner at (x, y), cell w x h, stroke t."""
    m = h / 2
    seg = {'a': (x, y + h - t, x + w, y + h), 'd': (x, y, x + w, y + t), 'g': (x, y + m - t / 2, x + w, y + m + t / 2),
           'f': (x, y + m, x + t, y + h), 'b': (x + w - t, y + m, x + w, y + h),
           'e': (x, y, x + t, y + m), 'c': (x + w - t, y, x + w, y + m)}
    out = []
    for s in SEGMENTS[ch]:
        out += rect(*seg[s])
    return out


def number(text, cx, cy, h):
    w, t, gap = h * 0.5, h * 0.14, h * 0.18
    total = len(text) * w + (len(text) - 1) * gap
    x = cx - total / 2
    out = []
    for ch in text:
        out += digit(ch, x, cy - h / 2, w, h, t)
        x += w + gap
    return out


# ---- JQGlyphsEx: em squares, ink centred on (500, 300), the middle of the line box ----

CX, CY = 500, 300


def glyph_font():
    g = {}
    g['a'] = poly((CX - 130, CY + 230), (CX + 170, CY), (CX - 130, CY - 230))        # submenu arrow
    g['b'] = stroke([(CX - 270, CY + 10), (CX - 80, CY - 190), (CX + 280, CY + 250)], 120)  # tick
    g['c'] = frame(CX - 260, CY - 260, CX + 260, CY + 260, 70)                         # empty check box
    g['d'] = sum((disc(CX + dx, CY + dy, 55) for dx in (-100, 100) for dy in (-200, 0, 200)), [])  # grip
    g['e'] = disc(CX, CY, 150)                                                         # bullets
    g['f'] = ring(CX, CY, 170, 90)
    g['g'] = rect(CX - 140, CY - 140, CX + 140, CY + 140)
    g['h'] = poly((CX, CY + 190), (CX + 190, CY), (CX, CY - 190), (CX - 190, CY))
    g['i'] = poly((CX, CY + 180), (CX + 180, CY - 140), (CX - 180, CY - 140))
    g['j'] = ring(CX, CY, 250, 185)                                                    # radio circle
    g['k'] = rect(CX - 90, CY - 90, CX + 90, CY + 90)
    g['l'] = disc(CX, CY, 115)                                                         # radio dot
    g['hyphen'] = rect(CX - 200, CY - 45, CX + 200, CY + 45)
    g['m'] = stroke([(CX - 230, CY - 230), (CX + 230, CY + 230)], 110, False) + \
        stroke([(CX - 230, CY + 230), (CX + 230, CY - 230)], 110, False)               # close
    g['n'] = rect(CX - 250, CY - 230, CX + 250, CY - 130)                              # minimise
    g['o'] = frame(CX - 250, CY - 230, CX + 250, CY + 230, 60, top=120)                # maximise / restore
    g['p'] = ring(CX, CY + 90, 200, 120) + rect(CX - 50, CY - 260, CX + 50, CY - 150)  # help
    g['q'] = rect(CX - 250, CY + 140, CX + 250, CY + 240) + \
        poly((CX - 170, CY - 180), (CX, CY + 40), (CX + 170, CY - 180))                # captionize
    g['r'] = poly((CX - 300, CY - 220), (CX - 300, CY + 230), (CX - 80, CY + 230), (CX - 20, CY + 160),
                  (CX + 300, CY + 160), (CX + 300, CY - 220))                          # folder
    g['sterling'] = frame(CX - 300, CY - 300, CX + 300, CY + 300, 50) + disc(CX, CY, 90)  # icon slot
    g['uniF05B'] = ring(CX - 60, CY + 60, 220, 150) + stroke([(CX + 90, CY - 90), (CX + 280, CY - 280)], 110, False)
    g['uniF400'] = ring(CX, CY, 300, 230) + stroke([(CX - 190, CY - 190), (CX + 190, CY + 190)], 70, False)
    for code in list(range(1, 130)) + [239]:
        g['uniF%03X' % (0x400 + code)] = frame(CX - 330, CY - 330, CX + 330, CY + 330, 45) + \
            number(str(code), CX, CY, 300 if code < 100 else 260)
    cmap = {ord(ch): ch for ch in 'abcdefghijklmnopqr'}
    cmap[ord('-')] = 'hyphen'
    cmap[0xA3] = 'sterling'
    for name in g:
        if name.startswith('uni'):
            cmap[int(name[3:], 16)] = name
    adv = {name: EM for name in g}
    return g, cmap, adv, dict(ascent=800, descent=200, cap=700)


# ---- JQCursors: the glyph origin is the hotspot ----

def arrow(x=0, y=0, s=1.0):
    pts = [(0, 0), (0, -1000), (240, -790), (390, -1120), (530, -1055), (385, -735), (690, -735)]
    return translate(scale(poly(*pts), s), x, y)


def hourglass(cx, cy, s=1.0):
    pts = [(-300, 450), (300, 450), (300, 380), (60, 0), (300, -380), (300, -450), (-300, -450), (-300, -380),
           (-60, 0), (-300, 380)]
    return translate(scale(poly(*pts), s), cx, cy)


def cursor_font():
    g = {}
    g['Z'] = arrow()                                                                    # arrow
    g['l'] = arrow() + translate(hourglass(0, 0, 0.55), 700, -1000)                     # arrow + busy
    g['P'] = hourglass(0, 0)                                                           # busy
    g['s'] = hourglass(0, 120, 0.8) + rect(-300, -450, 300, -360)                       # busy, query
    g['A'] = stroke([(-520, 0), (-90, 0)], 90, False) + stroke([(90, 0), (520, 0)], 90, False) + \
        stroke([(0, -520), (0, -90)], 90, False) + stroke([(0, 90), (0, 520)], 90, False)  # crosshair
    g['R'] = [oriented([(-90, 0), (-90, -420), (-260, -380), (-330, -470), (-110, -700), (-110, -1000),
                        (400, -1000), (400, -520), (350, -440), (90, -440), (90, 0)])]  # hand, fingertip at origin
    four_way = double_arrow((-560, 0), (560, 0), 110, 230, 300) + double_arrow((0, -560), (0, 560), 110, 230, 300)
    g['M'] = four_way                                                                   # size
    g['U'] = four_way + disc(0, 0, 110)                                                # size all
    g['O'] = double_arrow((-600, 0), (600, 0), 120, 260, 380)                          # size west-east
    g['N'] = double_arrow((0, -600), (0, 600), 120, 260, 380)                          # size north-south
    g['H'] = double_arrow((-430, 430), (430, -430), 120, 260, 380)                     # size north-west/south-east
    g['G'] = arrow_head((0, 0), (0, 1), 380, 460) + rect(-60, -1000, 60, -330)          # up arrow
    g['I'] = rect(-500, 50, 500, 130) + rect(-500, -130, 500, -50) + \
        double_arrow((0, -620), (0, 620), 100, 230, 340)                               # vertical split
    g['q'] = rect(50, -500, 130, 500) + rect(-130, -500, -50, 500) + \
        double_arrow((-620, 0), (620, 0), 100, 230, 340)                               # horizontal split
    g['n'] = arrow() + ring(650, -1000, 230, 160) + stroke([(490, -1160), (810, -840)], 70, False)  # no drop
    g['J'] = arrow() + rect(420, -1250, 800, -1000) + rect(520, -1150, 900, -900)      # multiple drag
    g['C'] = arrow_head((-600, 0), (-1, 0), 320, 440) + rect(-330, -60, 0, 60) + rect(60, -420, 170, 420)  # <-|
    g['D'] = arrow_head((600, 0), (1, 0), 320, 440) + rect(0, -60, 330, 60) + rect(-170, -420, -60, 420)   # |->
    g['E'] = arrow_head((0, 600), (0, 1), 320, 440) + rect(-60, 0, 60, 330) + rect(-420, -170, 420, -60)   # up to bar
    g['F'] = arrow_head((0, -600), (0, -1), 320, 440) + rect(-60, -330, 60, 0) + rect(-420, 60, 420, 170)  # down to bar
    g['W'] = arrow_head((-110, 0), (1, 0), 300, 420) + rect(-560, -60, -330, 60) + \
        arrow_head((110, 0), (-1, 0), 300, 420) + rect(330, -60, 560, 60) + rect(-40, -450, 40, 450)  # collapse zone
    g['V'] = ring(0, 0, 330, 240) + disc(0, 0, 80)
    g['m'] = scale(four_way, 0.6)
    g['Q'] = stroke([(-380, -380), (380, 380)], 110, False) + stroke([(-380, 380), (380, -380)], 110, False)
    g['t'] = disc(0, 0, 260)
    g['u'] = ring(0, 0, 360, 280) + disc(0, 0, 120)                                    # touch point
    g['v'] = stroke([(-300, 0), (300, 0)], 70, False) + stroke([(0, -300), (0, 300)], 70, False)
    cmap = {ord(name): name for name in g}
    adv = {name: EM for name in g}
    return g, cmap, adv, dict(ascent=1000, descent=1300, cap=700)


def build(path, family, drawing):
    glyphs, cmap, adv, m = drawing
    order = ['.notdef', 'space'] + sorted(glyphs)
    built = {}
    for name in order:
        pen = TTGlyphPen(None)
        for contour in glyphs.get(name, []):
            pts = [(round(x), round(y)) for x, y in contour]
            pen.moveTo(pts[0])
            for p in pts[1:]:
                pen.lineTo(p)
            pen.closePath()
        built[name] = pen.glyph()
    cmap = dict(cmap)
    cmap[0x20] = 'space'
    fb = FontBuilder(EM, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(built)
    glyf = fb.font['glyf']
    metrics = {}
    for name in order:
        gl = glyf[name]
        gl.recalcBounds(glyf)
        metrics[name] = (adv.get(name, EM), getattr(gl, 'xMin', 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=m['ascent'], descent=-m['descent'])
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=m['ascent'], sTypoDescender=-m['descent'], sTypoLineGap=0,
                usWinAscent=m['ascent'], usWinDescent=m['descent'], sCapHeight=m['cap'], sxHeight=500)
    fb.setupPost()
    fb.setupHead(created=0x7C259DC0, modified=0x7C259DC0)
    fb.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    build(os.path.join(out, 'JQGlyphsEx.jqfont'), 'JQ Glyphs', glyph_font())
    build(os.path.join(out, 'JQCursors.jqfont'), 'JQ Cursors', cursor_font())


if __name__ == '__main__':
    main()
