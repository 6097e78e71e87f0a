#!/usr/bin/env python3
"""Builds the stand-in icon font for the Wine prefixes of the tests and the
run command: Windows ships the symbol fonts the program draws its icons from,
Wine has none, so every icon would draw blank.

  make_icon_font.py OUT_DIR

writes one TrueType file per family name the program asks for, both with the
same glyphs. The glyphs are ours, described below on a 24-unit grid (y down,
the icon inside 2..22) by a few primitives that become polygon outlines:
filled shapes, strokes of a given width (round caps, mitred joins) and holes.

Sections: primitives | glyphs | font
"""

import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILIES = {
    "Segoe Fluent Icons": "qv-icons-fluent.ttf",
    "Segoe MDL2 Assets": "qv-icons-mdl2.ttf",
}
VERSION = "1.0"
UPM = 1000
ASCENT, DESCENT = 800, 200  # the em is the line box, so a centred line centres the icon
# Wine's GDI+ puts a glyph's ink, not its origin, at the pen (it drops the
# side bearings) and leaves out a character whose advance and padding (a sixth
# of the size on each side) do not fit the layout box, and the program's boxes
# are often barely wider than the glyph's size. So each glyph's advance is its
# ink's width, which centres it under Wine as on Windows, and no icon is wider
# than this, which fits a box of 1.06 times the size.
MAX_INK = 17.0
GRID = 24.0
FIXED_DATE = 3786912000  # 2024-01-01, in seconds since 1904
STROKE = 1.7  # the usual line width: about one pixel at 14 px

# ---- primitives -------------------------------------------------------------------------


def signed_area(points):
    return sum(x0 * y1 - x1 * y0
               for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


class Icon:
    """A glyph's contours, each a fill or a hole. Under the non-zero rule a
    fill covers whatever it overlaps, and a hole cuts only the one fill it
    lies in, so every fill keeps one winding and every hole the other."""

    def __init__(self):
        self.contours = []

    def fill(self, points):
        if signed_area(points) < 0:
            points = points[::-1]
        self.contours.append(points)
        return self

    def hole(self, points):
        if signed_area(points) > 0:
            points = points[::-1]
        self.contours.append(points)
        return self

    # -- filled shapes --

    def poly(self, *points):
        return self.fill(list(points))

    def circle(self, cx, cy, r):
        return self.fill(arc_points(cx, cy, r, r, 0, 360, closed=True))

    def rect(self, x, y, w, h, r=0.0):
        return self.fill(round_rect(x, y, w, h, r))

    def cut_circle(self, cx, cy, r):
        return self.hole(arc_points(cx, cy, r, r, 0, 360, closed=True))

    def cut_rect(self, x, y, w, h, r=0.0):
        return self.hole(round_rect(x, y, w, h, r))

    # -- strokes --

    def line(self, *points, width=STROKE):
        self.fill(stroke_open(list(points), width))
        return self

    def outline(self, *points, width=STROKE):
        """A closed polygon's edge."""
        outer, inner = stroke_closed(list(points), width)
        return self.fill(outer).hole(inner)

    def ring(self, cx, cy, r, width=STROKE, ry=None):
        ry = r if ry is None else ry
        outer = arc_points(cx, cy, r + width / 2, ry + width / 2, 0, 360, closed=True)
        inner = arc_points(cx, cy, r - width / 2, ry - width / 2, 0, 360, closed=True)
        return self.fill(outer).hole(inner)

    def box(self, x, y, w, h, r=0.0, width=STROKE):
        """A (rounded) rectangle's edge, centred on the given rectangle."""
        d = width / 2
        return self.fill(round_rect(x - d, y - d, w + width, h + width, r + d if r else 0)).hole(
            round_rect(x + d, y + d, w - width, h - width, max(0.0, r - d)))

    def arc(self, cx, cy, r, a0, a1, width=STROKE):
        """An arc from angle a0 to a1 (degrees, clockwise on screen)."""
        return self.line(*arc_points(cx, cy, r, r, a0, a1), width=width)

    def mirrored_y(self):
        flipped = Icon()
        for c in self.contours:
            flipped.contours.append([(x, GRID - y) for x, y in c][::-1])
        return flipped


def arc_points(cx, cy, rx, ry, a0, a1, closed=False, step=7.5):
    n = max(2, int(math.ceil(abs(a1 - a0) / step)))
    last = n if not closed else n - 1
    pts = []
    for i in range(last + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


def round_rect(x, y, w, h, r):
    if r <= 0:
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    r = min(r, w / 2, h / 2)
    pts = []
    for cx, cy, a in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90),
                      (x + r, y + r, 180)):
        pts += arc_points(cx, cy, r, r, a, a + 90)
    return pts


def unit(dx, dy):
    n = math.hypot(dx, dy)
    return (dx / n, dy / n) if n else (0.0, 0.0)


def join(x, y, a, b, d):
    """The corner at (x, y) between edges of left normals a and b, moved d:
    mitred, or bevelled where a mitre would reach too far."""
    (ax, ay), (bx, by) = a, b
    mx, my = unit(ax + bx, ay + by)
    cos_half = mx * ax + my * ay
    if cos_half < 0.5:  # sharper than 120 degrees between the edges
        return [(x + ax * d, y + ay * d), (x + bx * d, y + by * d)]
    return [(x + mx * d / cos_half, y + my * d / cos_half)]


def left_normal(p, q):
    ux, uy = unit(q[0] - p[0], q[1] - p[1])
    return (uy, -ux)


def offset_side(points, d):
    """The open polyline moved d to its left."""
    out = []
    last = len(points) - 1
    for i, (x, y) in enumerate(points):
        if i == 0 or i == last:
            nx, ny = left_normal(points[0], points[1]) if i == 0 else left_normal(
                points[-2], points[-1])
            out.append((x + nx * d, y + ny * d))
        else:
            out += join(x, y, left_normal(points[i - 1], points[i]),
                        left_normal(points[i], points[i + 1]), d)
    return out


def offset_closed(points, d):
    """The closed polygon moved d to the left of its edges."""
    out = []
    n = len(points)
    for i, (x, y) in enumerate(points):
        out += join(x, y, left_normal(points[i - 1], points[i]),
                    left_normal(points[i], points[(i + 1) % n]), d)
    return out


def cap(x, y, towards, r):
    """A half circle around (x, y) bulging away from the direction towards."""
    ux, uy = towards
    start = math.degrees(math.atan2(uy, ux)) + 90
    return arc_points(x, y, r, r, start, start + 180)[1:-1]


def stroke_open(points, width):
    d = width / 2
    left = offset_side(points, d)
    right = offset_side(points[::-1], d)
    end = unit(points[-1][0] - points[-2][0], points[-1][1] - points[-2][1])
    begin = unit(points[0][0] - points[1][0], points[0][1] - points[1][1])
    return (left + cap(points[-1][0], points[-1][1], (-end[0], -end[1]), d) + right +
            cap(points[0][0], points[0][1], (-begin[0], -begin[1]), d))


def stroke_closed(points, width):
    """The outer and the inner edge of a closed polygon's stroke."""
    a, b = offset_closed(points, width / 2), offset_closed(points, -width / 2)
    return (a, b) if abs(signed_area(a)) > abs(signed_area(b)) else (b, a)


# ---- glyphs -------------------------------------------------------------------------------


def speaker(icon):
    return icon.poly((2.5, 9), (6.5, 9), (11, 4.5), (11, 19.5), (6.5, 15), (2.5, 15))


def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + 36 * i)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_points():
    left = arc_points(7.6, 9, 4.6, 4.6, 135, 330)
    right = arc_points(16.4, 9, 4.6, 4.6, 210, 405)
    return left + [(12, 8.2)] + right + [(12, 20)]


def thumb_up():
    i = Icon()
    i.box(3, 10.5, 3.5, 9.5, 0.8)
    return i.outline((8.5, 10.5), (11.5, 3.5), (13.6, 3.4), (14.6, 5), (13.8, 9), (19.5, 9),
                     (21, 10.6), (19.2, 19), (17.6, 20), (8.5, 20))


def clock(icon, r=8.5):
    return icon.ring(12, 12, r).line((12, 7), (12, 12), (15.5, 14.2))


def arrow_head(x, y, angle, size=3.2):
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    return [(x + ux * size, y + uy * size), (x + nx * size * 0.9, y + ny * size * 0.9),
            (x - nx * size * 0.9, y - ny * size * 0.9)]


def sync():
    i = Icon()
    for a0, a1 in ((200, 330), (20, 150)):
        i.arc(12, 12, 8, a0, a1)
        ex, ey = 12 + 8 * math.cos(math.radians(a1)), 12 + 8 * math.sin(math.radians(a1))
        i.fill(arrow_head(ex, ey, a1 + 90))
    return i


def history():
    i = Icon().arc(12, 12, 8.5, 200, 520)
    sx, sy = 12 + 8.5 * math.cos(math.radians(200)), 12 + 8.5 * math.sin(math.radians(200))
    i.fill(arrow_head(sx, sy, 200 - 90))
    return i.line((12, 7.5), (12, 12), (15.2, 14))


# Each code point the program draws, with what it shows.
GLYPHS = {
    0xE707: ("map pin", lambda: Icon().outline(*(arc_points(12, 9.2, 6.6, 6.6, 145, 395) +
                                                   [(12, 21.5)])).ring(12, 9.2, 2.2, 1.5)),
    0xE70D: ("chevron down", lambda: Icon().line((5, 8.5), (12, 15.5), (19, 8.5), width=2)),
    0xE70E: ("chevron up", lambda: Icon().line((5, 15.5), (12, 8.5), (19, 15.5), width=2)),
    0xE70F: ("edit", lambda: Icon().outline((15.5, 3.5), (20.5, 8.5), (8.5, 20.5), (3.5, 20.5),
                                            (3.5, 15.5)).line((13, 6), (18, 11))),
    0xE710: ("add", lambda: Icon().line((12, 3.5), (12, 20.5), width=2).line((3.5, 12), (20.5, 12),
                                                                             width=2)),
    0xE711: ("cancel", lambda: Icon().line((5, 5), (19, 19), width=2).line((19, 5), (5, 19),
                                                                           width=2)),
    0xE713: ("settings", lambda: Icon().fill(gear_points()).cut_circle(12, 12, 3.6)),
    0xE714: ("video", lambda: Icon().box(2.5, 6.5, 13, 11, 2).poly((17, 10.5), (21.5, 7.5),
                                                                   (21.5, 16.5), (17, 13.5))),
    0xE715: ("mail", lambda: Icon().box(2.5, 5.5, 19, 13, 1.5).line((3.5, 7), (12, 13.2),
                                                                    (20.5, 7))),
    0xE724: ("send", lambda: Icon().poly((2.5, 3), (21.5, 12), (2.5, 21), (6, 12))),
    0xE72E: ("lock", lambda: Icon().rect(4.5, 10.5, 15, 11, 1.8).cut_circle(12, 15.3, 1.6)
             .cut_rect(11.3, 15.5, 1.4, 3.2).arc(12, 10.5, 4.6, 180, 360, width=2)
             .line((7.4, 10.5), (7.4, 11.5), width=2).line((16.6, 10.5), (16.6, 11.5), width=2)),
    0xE734: ("star", lambda: Icon().outline(*star_points(12, 12.6, 10, 4.3))),
    0xE735: ("filled star", lambda: Icon().fill(star_points(12, 12.6, 10, 4.3))),
    0xE73E: ("check mark", lambda: Icon().line((3.5, 12.5), (9.5, 18.5), (20.5, 6), width=2.2)),
    0xE73F: ("exit full screen", lambda: Icon().line((9, 3.5), (9, 9), (3.5, 9), width=2)
             .line((15, 3.5), (15, 9), (20.5, 9), width=2).line((3.5, 15), (9, 15), (9, 20.5),
                                                                width=2)
             .line((20.5, 15), (15, 15), (15, 20.5), width=2)),
    0xE740: ("full screen", lambda: Icon().line((3.5, 9), (3.5, 3.5), (9, 3.5), width=2)
             .line((15, 3.5), (20.5, 3.5), (20.5, 9), width=2).line((3.5, 15), (3.5, 20.5),
                                                                    (9, 20.5), width=2)
             .line((20.5, 15), (20.5, 20.5), (15, 20.5), width=2)),
    0xE74D: ("delete", lambda: Icon().line((3.5, 6), (20.5, 6)).line((9, 6), (9, 3), (15, 3),
                                                                     (15, 6))
             .line((6, 6), (7, 21), (17, 21), (18, 6)).line((10, 10), (10, 17))
             .line((14, 10), (14, 17))),
    0xE74F: ("mute", lambda: speaker(Icon()).line((14.5, 9), (20.5, 15), width=1.8)
             .line((20.5, 9), (14.5, 15), width=1.8)),
    0xE768: ("play", lambda: Icon().poly((6, 3), (20.5, 12), (6, 21))),
    0xE769: ("pause", lambda: Icon().rect(5.5, 3.5, 4.5, 17, 1).rect(14, 3.5, 4.5, 17, 1)),
    0xE76B: ("chevron left", lambda: Icon().line((15.5, 5), (8.5, 12), (15.5, 19), width=2)),
    0xE76C: ("chevron right", lambda: Icon().line((8.5, 5), (15.5, 12), (8.5, 19), width=2)),
    0xE774: ("globe", lambda: Icon().ring(12, 12, 9).ring(12, 12, 3.8, ry=9).line((3, 12), (21, 12))
             .line((4.4, 7.5), (19.6, 7.5), width=1.3).line((4.4, 16.5), (19.6, 16.5), width=1.3)),
    0xE77B: ("contact", lambda: Icon().ring(12, 8, 4).arc(12, 21, 7.5, 180, 360)),
    0xE787: ("calendar", lambda: Icon().box(3.5, 5, 17, 15.5, 1.5).line((3.5, 9.5), (20.5, 9.5))
             .line((8, 2.5), (8, 6.5)).line((16, 2.5), (16, 6.5)).rect(7, 12.5, 2.5, 2.5)
             .rect(10.75, 12.5, 2.5, 2.5).rect(14.5, 12.5, 2.5, 2.5).rect(7, 16, 2.5, 2.5)
             .rect(10.75, 16, 2.5, 2.5)),
    0xE7B3: ("eye", lambda: Icon().outline(*(arc_points(12, 16.2, 10.8, 10.8, -158, -22) +
                                              arc_points(12, 7.8, 10.8, 10.8, 22, 158)))
             .circle(12, 12, 3)),
    0xE7F4: ("television", lambda: Icon().box(2.5, 4, 19, 12.5, 1).line((8, 20.5), (16, 20.5))
             .line((12, 16.5), (12, 20.5))),
    0xE7F6: ("headphones", lambda: Icon().arc(12, 13.5, 8.2, 180, 360, width=2)
             .rect(2.8, 13, 4.4, 8, 1.2).rect(16.8, 13, 4.4, 8, 1.2)),
    0xE7F8: ("laptop", lambda: Icon().box(5, 5, 14, 10, 1).line((2.5, 18.5), (21.5, 18.5), width=2)),
    0xE80A: ("home", lambda: Icon().line((2.5, 12), (12, 3.5), (21.5, 12))
             .line((5.5, 10), (5.5, 20.5), (18.5, 20.5), (18.5, 10)).box(10, 14, 4, 6.5)),
    0xE81C: ("history", history),
    0xE823: ("recent", lambda: clock(Icon())),
    0xE892: ("previous", lambda: Icon().rect(4.5, 4.5, 2.4, 15, 0.6).poly((19.5, 4.5), (8.5, 12),
                                                                           (19.5, 19.5))),
    0xE893: ("next", lambda: Icon().rect(17.1, 4.5, 2.4, 15, 0.6).poly((4.5, 4.5), (15.5, 12),
                                                                        (4.5, 19.5))),
    0xE895: ("sync", sync),
    0xE896: ("download", lambda: Icon().line((12, 3), (12, 15)).line((7, 10.5), (12, 15.5),
                                                                     (17, 10.5))
             .line((3.5, 15.5), (3.5, 20.5), (20.5, 20.5), (20.5, 15.5))),
    0xE8A5: ("document", lambda: Icon().outline((5.5, 2.5), (14, 2.5), (19, 7.5), (19, 21.5),
                                                (5.5, 21.5)).line((14, 3), (14, 7.5), (18.5, 7.5))
             .line((8.5, 12), (15.5, 12)).line((8.5, 16), (15.5, 16))),
    0xE8B2: ("film", lambda: Icon().box(3, 3.5, 18, 17, 1).line((7.5, 3.5), (7.5, 20.5))
             .line((16.5, 3.5), (16.5, 20.5)).rect(4, 6.5, 2.4, 2).rect(4, 11, 2.4, 2)
             .rect(4, 15.5, 2.4, 2).rect(17.6, 6.5, 2.4, 2).rect(17.6, 11, 2.4, 2)
             .rect(17.6, 15.5, 2.4, 2)),
    0xE8BB: ("close", lambda: Icon().line((3, 3), (21, 21), width=2.4).line((21, 3), (3, 21),
                                                                            width=2.4)),
    0xE8C7: ("payment card", lambda: Icon().box(2.5, 5, 19, 14, 1.5).rect(2.5, 8.5, 19, 3)
             .line((5.5, 15.5), (10, 15.5))),
    0xE8E0: ("dislike", lambda: thumb_up().mirrored_y()),
    0xE8E1: ("like", thumb_up),
    0xE8EA: ("phone", lambda: Icon().box(6.5, 2.5, 11, 19, 2).line((10.5, 18.5), (13.5, 18.5))),
    0xE8F2: ("chat", lambda: Icon().outline((3, 4), (21, 4), (21, 16), (12, 16), (7, 20.5),
                                            (7, 16), (3, 16)).circle(8, 10, 1.3).circle(12, 10, 1.3)
             .circle(16, 10, 1.3)),
    0xE8FD: ("list", lambda: Icon().circle(4.5, 6, 1.6).circle(4.5, 12, 1.6).circle(4.5, 18, 1.6)
             .line((9, 6), (21, 6)).line((9, 12), (21, 12)).line((9, 18), (21, 18))),
    0xE921: ("minimise", lambda: Icon().line((2.5, 12), (21.5, 12), width=2.4)),
    0xE922: ("maximise", lambda: Icon().box(3.5, 3.5, 17, 17, 0, width=2.4)),
    0xE923: ("restore", lambda: Icon().box(3, 8, 13, 13, 0, width=2.4)
             .line((8, 7), (8, 3), (21, 3), (21, 16), (17, 16), width=2.4)),
    0xE930: ("completed", lambda: Icon().ring(12, 12, 9).line((7.5, 12.5), (10.7, 15.6),
                                                              (16.5, 9))),
    0xE946: ("info", lambda: Icon().ring(12, 12, 9).circle(12, 7.7, 1.3).line((12, 11), (12, 17))),
    0xE993: ("volume low", lambda: speaker(Icon()).arc(11, 12, 4, -50, 50)),
    0xE995: ("volume high", lambda: speaker(Icon()).arc(11, 12, 4, -50, 50).arc(11, 12, 7, -50, 50)
             .arc(11, 12, 10, -50, 50)),
    0xEA18: ("shield", lambda: Icon().outline((12, 2.5), (20, 5.5), (20, 11), (18.6, 15.8),
                                              (15.6, 19.2), (12, 21.5), (8.4, 19.2), (5.4, 15.8),
                                              (4, 11), (4, 5.5))),
    0xEB51: ("heart", lambda: Icon().outline(*heart_points())),
    0xEB52: ("filled heart", lambda: Icon().fill(heart_points())),
}


def gear_points(teeth=8, outer=10.5, inner=8):
    pts = []
    for t in range(teeth):
        a = 360.0 / teeth * t
        for da, r in ((-13, inner), (-8, outer), (8, outer), (13, inner)):
            b = math.radians(a + da)
            pts.append((12 + r * math.cos(b), 12 + r * math.sin(b)))
        # the gap between teeth follows the inner circle
        pts += arc_points(12, 12, inner, inner, a + 13, a + 360.0 / teeth - 13)[1:-1]
    return pts


# ---- font -------------------------------------------------------------------------------


def to_font_units(x, y):
    return round(x * UPM / GRID), round(ASCENT - y * UPM / GRID)


def placed(icon):
    """The icon narrowed to MAX_INK about the grid's centre when wider, moved
    so that its ink starts at x = 0; and its ink's width, the advance."""
    xs = [x for c in icon.contours for x, _ in c]
    if not xs:
        return icon, 0.0
    width = max(xs) - min(xs)
    k = min(1.0, MAX_INK / width)
    c = GRID / 2
    moved = Icon()
    moved.contours = [[(c + (x - c) * k, c + (y - c) * k) for x, y in contour]
                      for contour in icon.contours]
    left = c + (min(xs) - c) * k
    moved.contours = [[(x - left, y) for x, y in contour] for contour in moved.contours]
    return moved, width * k


def draw(icon):
    pen = TTGlyphPen(None)
    for contour in icon.contours:
        pts = [to_font_units(x, y) for x, y in contour]
        # Font units round the points: drop the repeats that leaves.
        pts = [p for k, p in enumerate(pts) if p != pts[k - 1]]
        if len(pts) < 3:
            continue
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def build(family, path):
    names = [".notdef", "space"] + ["uni%04X" % cp for cp in sorted(GLYPHS)]
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space"}
    cmap.update({cp: "uni%04X" % cp for cp in GLYPHS})
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": Icon().box(4, 2, 16, 20, 0, width=1.5), "space": Icon()}
    glyphs.update({"uni%04X" % cp: make() for cp, (_, make) in GLYPHS.items()})
    glyphs = {n: placed(icon) for n, icon in glyphs.items()}
    glyphs["space"] = (Icon(), MAX_INK / 2)
    fb.setupGlyf({n: draw(icon) for n, (icon, _) in glyphs.items()})
    fb.setupHorizontalMetrics({n: (round(w * UPM / GRID), 0) for n, (_, w) in glyphs.items()})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": "Quorvex stand-in: " + family,
        "fullName": family,
        "psName": family.replace(" ", ""),
        "version": "Version " + VERSION,
    })
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, usWeightClass=400,
                ulCodePageRange1=1,  # Latin 1: Wine lists the face under ANSI_CHARSET
                ulUnicodeRange2=1 << (60 - 32))  # the private use area
    fb.setupPost()
    # Fixed dates: the same glyphs give the same file, so set-up can tell
    # whether a prefix's copy is current by comparing bytes.
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = FIXED_DATE
    fb.save(path)


def write_fonts(out):
    os.makedirs(out, exist_ok=True)
    for family, file_name in FAMILIES.items():
        build(family, os.path.join(out, file_name))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    write_fonts(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
