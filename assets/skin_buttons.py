"""The round glossy buttons: dark glass in a chrome rim on the window grey, and their glyphs.

Each glyph function takes the painting size and gives (mask, colour) layers; button() lays them
between the glass and its gloss, so the glyphs sit behind the glass.
"""
import math

from PIL import ImageDraw, ImageFilter

from skin_paint import (GREY, box, canvas, clip, ellipse_mask, mask, over, polygon_mask, pts, rgradient, s,
                        shadow, shrink, solid, stroke, text_mask, vgradient)

INK = (244, 247, 250)
GREEN = (132, 226, 52)
ORANGE = (255, 138, 0)

# Button geometry, final pixels: the rim, the glass face inside it and where it sits.
CX, CY = 12.0, 11.5
RIM_R, FACE_R = 11.0, 9.4


# Round glossy buttons ---------------------------------------------------------------------------

def button(glyph):
    """A 24x24 round button on the window grey; glyph(size) gives [(mask, colour), ...]."""
    img = canvas(24, 24, GREY)
    size = img.size
    rim = ellipse_mask(size, (CX - RIM_R, CY - RIM_R, CX + RIM_R, CY + RIM_R))
    face = ellipse_mask(size, (CX - FACE_R, CY - FACE_R, CX + FACE_R, CY + FACE_R))
    img = over(img, shadow(rim, 0, 0.8, 0.7, opacity=0.45))
    img = over(img, clip(vgradient(size, [(0, (252, 253, 255)), (0.5, (176, 182, 192)),
                                          (1, (96, 102, 114))]), rim))
    # A dark ring between rim and glass gives the face its depth.
    inner = ellipse_mask(size, (CX - FACE_R - 0.6, CY - FACE_R - 0.6, CX + FACE_R + 0.6, CY + FACE_R + 0.6))
    img = over(img, solid(size, (34, 38, 46), inner))
    img = over(img, clip(vgradient(size, [(0, (86, 94, 110)), (0.55, (30, 33, 40)), (1, (14, 15, 19))],
                                   top=s(CY - FACE_R), bottom=s(CY + FACE_R)), face))
    # Light caught at the bottom of the glass.
    glow = rgradient(size, (s(CX), s(CY + FACE_R)), s(FACE_R * 1.1),
                     [(0, (120, 170, 210, 120)), (1, (120, 170, 210, 0))])
    img = over(img, clip(glow, face))
    for m, colour in glyph(size):
        img = over(img, shadow(m, 0, 0.6, 0.5, opacity=0.9))
        img = over(img, solid(size, colour, m))
    # The gloss: a soft white cap over the upper half of the glass, in front of the glyph.
    cap = ellipse_mask(size, (CX - FACE_R * 0.86, CY - FACE_R * 0.98, CX + FACE_R * 0.86, CY + FACE_R * 0.12))
    gloss = vgradient(size, [(0, (255, 255, 255, 150)), (1, (255, 255, 255, 8))],
                      top=s(CY - FACE_R), bottom=s(CY + FACE_R * 0.12))
    img = over(img, clip(gloss, cap.filter(ImageFilter.GaussianBlur(s(0.3)))))
    return shrink(img, 24, 24)


def glyph_play(size):
    return [(polygon_mask(size, [(CX - 3.2, CY - 4.9), (CX + 5.0, CY), (CX - 3.2, CY + 4.9)]), GREEN)]


def glyph_pause(size):
    m = mask(size)
    d = ImageDraw.Draw(m)
    for x in (CX - 3.6, CX + 1.0):
        d.rounded_rectangle(box(x, CY - 4.6, x + 2.6, CY + 4.6), radius=s(0.5), fill=255)
    return [(m, INK)]


def glyph_stop(size):
    m = mask(size)
    ImageDraw.Draw(m).rounded_rectangle(box(CX - 4.0, CY - 4.0, CX + 4.0, CY + 4.0), radius=s(0.9), fill=255)
    return [(m, ORANGE)]


def chevrons(size, direction):
    m = mask(size)
    d = ImageDraw.Draw(m)
    for dx in (-2.4, 2.4):
        tip = CX + dx + 2.0 * direction
        back = CX + dx - 2.0 * direction
        stroke(d, [(back, CY - 4.0), (tip, CY), (back, CY + 4.0)], 2.0)
    return [(m, INK)]


def glyph_rewind(size):
    return chevrons(size, -1)


def glyph_forward(size):
    return chevrons(size, +1)


def glyph_eject(size):
    m = mask(size)
    d = ImageDraw.Draw(m)
    d.polygon([(s(CX), s(CY - 5.0)), (s(CX + 5.2), s(CY + 1.0)), (s(CX - 5.2), s(CY + 1.0))], fill=255)
    d.rounded_rectangle(box(CX - 5.2, CY + 2.6, CX + 5.2, CY + 4.8), radius=s(0.4), fill=255)
    return [(m, INK)]


def note_mask(size):
    """An eighth note: a tilted head, a stem on its right and a flag curling down."""
    m = mask(size)
    d = ImageDraw.Draw(m)
    hx, hy = CX - 1.8, CY + 3.1
    head = []
    for i in range(48):
        a = 2 * math.pi * i / 48
        x, y = 3.0 * math.cos(a), 2.1 * math.sin(a)
        t = math.radians(-24)
        head.append((hx + x * math.cos(t) - y * math.sin(t), hy + x * math.sin(t) + y * math.cos(t)))
    d.polygon([(s(x), s(y)) for x, y in head], fill=255)
    stem_x = hx + 2.2
    d.rectangle(box(stem_x, CY - 5.8, stem_x + 1.4, hy - 0.6), fill=255)
    flag = [(stem_x + 0.7, CY - 5.3), (stem_x + 2.8, CY - 3.6), (stem_x + 3.9, CY - 1.7),
            (stem_x + 3.3, CY + 0.7)]
    stroke(d, flag, 1.6)
    return m


def glyph_note(size):
    return [(note_mask(size), INK)]


def glyph_muted(size):
    strike = mask(size)
    stroke(ImageDraw.Draw(strike), [(CX - 5.2, CY - 5.2), (CX + 5.2, CY + 5.2)], 1.9)
    return [(note_mask(size), INK), (strike, (240, 36, 36))]


def skip(size, direction):
    """A triangle pointing along direction with a bar at its tip: a step to a neighbouring song."""
    m = mask(size)
    d = ImageDraw.Draw(m)
    base, tip = CX - 3.6 * direction, CX + 2.6 * direction
    d.polygon(pts([(base, CY - 4.6), (tip, CY), (base, CY + 4.6)]), fill=255)
    bar = tip + 0.6 * direction
    x0, x1 = sorted((bar, bar + 1.9 * direction))
    d.rectangle(box(x0, CY - 4.6, x1, CY + 4.6), fill=255)
    return [(m, INK)]


def glyph_next(size):
    return skip(size, +1)


def glyph_previous(size):
    return skip(size, -1)


def glyph_wave(size):
    m = mask(size)
    wave = [(CX - 5.6 + 11.2 * i / 40, CY - 2.8 * math.sin(2 * math.pi * 1.5 * i / 40)) for i in range(41)]
    stroke(ImageDraw.Draw(m), wave, 1.8)
    return [(m, INK)]


def glyph_repeat(size):
    """An open ring travelling clockwise, its head pointing into the gap at the top."""
    m = mask(size)
    d = ImageDraw.Draw(m)
    r, end = 4.3, 235
    d.arc(box(CX - r, CY - r + 0.4, CX + r, CY + r + 0.4), start=-40, end=end - 8, fill=255,
          width=round(s(1.9)))
    a = math.radians(end)
    px, py = CX + r * math.cos(a), CY + 0.4 + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # clockwise on screen
    nx, ny = math.cos(a), math.sin(a)
    d.polygon(pts([(px + tx * 3.4, py + ty * 3.4), (px + nx * 2.8 - tx * 0.8, py + ny * 2.8 - ty * 0.8),
                          (px - nx * 2.8 - tx * 0.8, py - ny * 2.8 - ty * 0.8)]), fill=255)
    return [(m, INK)]


def glyph_movie(size):
    return [(text_mask(size, "M", "sans-bold", 10.0, 9.0, (CX, CY)), INK)]
