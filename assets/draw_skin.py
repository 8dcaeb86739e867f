#!/usr/bin/python3
"""Draws the player's 27 skin images into assets/images (or the folder given as the argument),
and the same images at twice the size, for HiDPI screens, into assets/images_2x (the folder's
name with "_2x" added).

One skin: dark glass buttons with a chrome rim on the window grey, light glyphs with a green
play and an orange stop, a green accent shared by the logo, the advanced banner and the mode
arrows. Run with Debian's Pillow: /usr/bin/python3 assets/draw_skin.py [OUTPUT_FOLDER]
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_paint  # noqa: E402
from skin_buttons import (button, glyph_eject, glyph_forward, glyph_movie, glyph_muted, glyph_next,  # noqa: E402
                          glyph_note, glyph_pause, glyph_play, glyph_previous, glyph_repeat, glyph_rewind,
                          glyph_stop, glyph_wave)
from skin_paint import (GREY, box, canvas, clip, ellipse_mask, grow, hgradient, ico_bmp_bytes,  # noqa: E402
                        ico_png_bytes, intersect, jpeg_bytes, mask, over, palette_png_bytes, png_bytes, polygon_mask,
                        s, shadow, shrink, solid, text_mask, vgradient)

LIGHT_GREEN = (186, 255, 120)
RED = (226, 28, 28)
BLUE = (28, 84, 214)


# Letter badges ----------------------------------------------------------------------------------

def badge(text, colour, face="condensed-bold", fit=(22.0, 20.0), squash=1.0, line_gap=0.0):
    """Coloured letters on the window grey with a darker rim of the same hue, so that light hues
    stay readable against the grey."""
    img = canvas(24, 24, GREY)
    m = text_mask(img.size, text, face, fit[0], fit[1], (12, 12), squash=squash, line_gap=line_gap)
    dark = tuple(round(c * 0.55) for c in colour)
    img = over(img, solid(img.size, dark, grow(m, 0.35).filter(ImageFilter.GaussianBlur(s(0.15)))))
    top = tuple(min(255, round(c + (255 - c) * 0.25)) for c in colour)
    img = over(img, clip(vgradient(img.size, [(0.25, top), (0.75, colour)]), m))
    return shrink(img, 24, 24)


def flac_badge():
    """FLAC in green on the window grey, reduced to four colours for the 2-bit palette."""
    img = canvas(24, 24, GREY)
    m = text_mask(img.size, "FLAC", "condensed-bold", 23.0, 14.0, (12, 12), squash=0.74)
    img = over(img, solid(img.size, (22, 150, 30), m))
    return shrink(img, 24, 24).convert("RGB")


FLAC_PALETTE = [GREY, (160, 208, 160), (84, 176, 90), (22, 150, 30)]


# Pins and arrows --------------------------------------------------------------------------------

def pin(colour, pushed):
    """A push pin leaning to the left. The loose one shows its whole needle; the pushed one has
    its needle in the board, with a shadow where it goes in."""
    light = tuple(min(255, round(c + (255 - c) * 0.6)) for c in colour)
    dark = tuple(round(c * 0.45) for c in colour)
    body = [(0, light), (0.35, colour), (0.75, dark), (1, tuple(round(c * 0.7) for c in colour))]
    img = canvas(48, 48)  # painted at double size and shrunk twice as far for fine detail
    size = img.size
    layer = canvas(48, 48)
    needle_end = 37 if pushed else 46
    needle = mask(size)
    ImageDraw.Draw(needle).rectangle(box(23, 32, 25, needle_end), fill=255)
    layer = over(layer, clip(hgradient(size, [(0, (120, 120, 126)), (0.5, (236, 236, 240)), (1, (90, 90, 96))],
                                       left=s(23), right=s(25)), needle))
    collar = ellipse_mask(size, (11, 26, 37, 34))
    layer = over(layer, clip(hgradient(size, body, left=s(11), right=s(37)), collar))
    grip = mask(size)
    ImageDraw.Draw(grip).rectangle(box(17, 8, 31, 30), fill=255)
    layer = over(layer, clip(hgradient(size, body, left=s(17), right=s(31)), grip))
    top = ellipse_mask(size, (12, 2, 36, 13))
    layer = over(layer, clip(hgradient(size, body, left=s(12), right=s(36)), top))
    shine = ellipse_mask(size, (16, 3.5, 27, 8.5)).filter(ImageFilter.GaussianBlur(s(0.8)))
    layer = over(layer, solid(size, (255, 255, 255, 170), shine))
    layer = layer.rotate(-40, resample=Image.BICUBIC, center=(s(24), s(24)), translate=(s(-2.5), s(2.0)))
    if pushed:
        tip = ellipse_mask(size, (9, 32, 18, 39)).filter(ImageFilter.GaussianBlur(s(1.2)))
        img = over(img, solid(size, (0, 0, 0, 110), tip))
    img = over(img, shadow(layer.getchannel("A"), 1.2, 1.6, 1.2, opacity=0.35))
    img = over(img, layer)
    out = Image.new("RGBA", img.size, GREY + (255,))
    return shrink(over(out, img), 24, 24)


def arrow(up):
    """A glossy green arrow on the window grey."""
    img = canvas(24, 24, GREY)
    size = img.size
    shape = [(9, 2.5), (15, 2.5), (15, 11), (20.5, 11), (12, 21.5), (3.5, 11), (9, 11)]
    m = polygon_mask(size, shape)
    m = m.filter(ImageFilter.GaussianBlur(s(0.5))).point(lambda v: 255 if v > 127 else 0)
    if up:
        m = m.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
    img = over(img, shadow(m, 0.5, 0.8, 0.7, opacity=0.45))
    img = over(img, solid(size, (24, 104, 12), grow(m, 0.8)))
    img = over(img, clip(hgradient(size, [(0, (190, 255, 130)), (0.45, (104, 214, 44)), (1, (42, 140, 18))],
                                   left=s(3.5), right=s(20.5)), m))
    shine = polygon_mask(size, [(9.8, 3.4), (11.6, 3.4), (11.6, 11.8), (7, 11.8)])
    if up:
        shine = shine.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
    img = over(img, solid(size, (255, 255, 255, 110), intersect(shine, m)))
    return shrink(img, 24, 24)


# Small icons ------------------------------------------------------------------------------------

def trademark():
    """Red TM on a transparent 16x16."""
    img = canvas(16, 16)
    m = text_mask(img.size, "TM", "liberation-bold", 15.0, 11.0, (8, 8), squash=0.95)
    img = over(img, solid(img.size, (110, 0, 0), grow(m, 0.6)))
    img = over(img, clip(vgradient(img.size, [(0.3, (255, 80, 70)), (0.75, (210, 0, 0))]), m))
    return shrink(img, 16, 16)


def lightning():
    img = canvas(32, 32)
    size = img.size
    bolt = [(19, 1.5), (6.5, 18), (14.5, 18), (10.5, 30.5), (25.5, 12.5), (17, 12.5), (22.5, 1.5)]
    m = polygon_mask(size, bolt)
    img = over(img, shadow(m, 1.0, 1.2, 1.0, opacity=0.4))
    img = over(img, solid(size, (8, 34, 120), grow(m, 1.0)))
    img = over(img, clip(hgradient(size, [(0, (150, 210, 255)), (0.5, (40, 120, 240)), (1, (10, 60, 190))],
                                   left=s(6), right=s(26)), m))
    shine = polygon_mask(size, [(18.5, 3), (9, 16.5), (12, 16.5), (20, 3)])
    img = over(img, solid(size, (255, 255, 255, 140), shine.filter(ImageFilter.GaussianBlur(s(0.4)))))
    return shrink(img, 32, 32)


def digit_box(digit, colour):
    img = canvas(18, 18)
    size = img.size
    outer, inner = mask(size), mask(size)
    ImageDraw.Draw(outer).rounded_rectangle(box(0.5, 0.5, 17.5, 17.5), radius=s(3.5), fill=255)
    ImageDraw.Draw(inner).rounded_rectangle(box(1.9, 1.9, 16.1, 16.1), radius=s(2.3), fill=255)
    img = over(img, clip(vgradient(size, [(0, tuple(min(255, c + 60) for c in colour)), (1, colour)]), outer))
    img = over(img, clip(vgradient(size, [(0, (255, 255, 255)), (1, (222, 226, 232))]), inner))
    m = text_mask(size, digit, "sans-bold", 11.0, 11.0, (9, 9.2))
    img = over(img, solid(size, colour, m))
    return shrink(img, 18, 18)


# Banners ----------------------------------------------------------------------------------------

def logo():
    """The maker's banner: black glass with rounded ends, KORVANE in outlined light-green capitals."""
    img = canvas(200, 60, GREY)
    size = img.size
    pill = mask(size)
    ImageDraw.Draw(pill).rounded_rectangle(box(2, 3, 198, 57), radius=s(27), fill=255)
    img = over(img, shadow(pill, 0, 1.2, 1.3, opacity=0.5))
    rim = mask(size)
    ImageDraw.Draw(rim).rounded_rectangle(box(1, 2, 199, 58), radius=s(28), fill=255)
    img = over(img, clip(vgradient(size, [(0, (220, 224, 230)), (0.5, (120, 124, 132)), (1, (60, 62, 68))]), rim))
    img = over(img, clip(vgradient(size, [(0, (64, 66, 72)), (0.5, (10, 10, 12)), (1, (26, 28, 32))],
                                   top=s(3), bottom=s(57)), pill))
    words = text_mask(size, "KORVANE", "sans-bold", 160, 28, (100, 30.5), squash=1.08)
    outline = grow(words, 1.4)
    glow = grow(words, 2.6).filter(ImageFilter.GaussianBlur(s(2.2)))
    img = over(img, solid(size, (90, 230, 40, 150), intersect(glow, pill)))
    img = over(img, solid(size, LIGHT_GREEN, outline))
    img = over(img, solid(size, (8, 52, 4), grow(words, 0.45)))
    img = over(img, clip(vgradient(size, [(0.3, (206, 255, 150)), (0.7, (116, 220, 48))]), words))
    gloss = mask(size)
    ImageDraw.Draw(gloss).rounded_rectangle(box(9, 5, 191, 29), radius=s(12), fill=255)
    img = over(img, clip(vgradient(size, [(0, (255, 255, 255, 120)), (1, (255, 255, 255, 10))],
                                   top=s(5), bottom=s(29)), gloss.filter(ImageFilter.GaussianBlur(s(0.8)))))
    return shrink(img, 200, 60)


def advanced_banner():
    """A dark upright bar; the words read from bottom to top."""
    tall, wide = 106, 40
    img = canvas(tall, wide, GREY)  # painted lying down, turned upright at the end
    size = img.size
    bar = mask(size)
    ImageDraw.Draw(bar).rounded_rectangle(box(1, 1, tall - 1, wide - 1), radius=s(6), fill=255)
    rim = mask(size)
    ImageDraw.Draw(rim).rounded_rectangle(box(0, 0, tall, wide), radius=s(7), fill=255)
    img = over(img, clip(vgradient(size, [(0, (150, 154, 160)), (1, (56, 58, 64))]), rim))
    img = over(img, clip(vgradient(size, [(0, (70, 74, 82)), (0.45, (20, 21, 25)), (1, (34, 36, 42))]), bar))
    words = text_mask(size, "ADVANCED\nMODE", "condensed-bold", 96, 31, (tall / 2, wide / 2 + 0.3),
                      line_gap=3.0)
    glow = grow(words, 0.8).filter(ImageFilter.GaussianBlur(s(1.2)))
    img = over(img, solid(size, (80, 220, 30, 110), glow))
    img = over(img, solid(size, (6, 40, 4), grow(words, 0.4)))
    img = over(img, clip(vgradient(size, [(0.2, (190, 255, 140)), (0.8, (96, 212, 40))]), words))
    gloss = mask(size)
    ImageDraw.Draw(gloss).rounded_rectangle(box(3, 2.5, tall - 3, wide * 0.45), radius=s(5), fill=255)
    img = over(img, clip(vgradient(size, [(0, (255, 255, 255, 90)), (1, (255, 255, 255, 6))],
                                   top=s(2.5), bottom=s(wide * 0.45)), gloss))
    return shrink(img, tall, wide).rotate(90, expand=True)


# The image table --------------------------------------------------------------------------------

def jpeg(draw, progressive=False):
    return lambda: jpeg_bytes(draw(), progressive)


IMAGES = [
    (0, "00_play.jpg", jpeg(lambda: button(glyph_play))),
    (1, "01_pause.jpg", jpeg(lambda: button(glyph_pause))),
    (2, "02_stop.jpg", jpeg(lambda: button(glyph_stop))),
    (3, "03_rewind.jpg", jpeg(lambda: button(glyph_rewind))),
    (4, "04_forward.jpg", jpeg(lambda: button(glyph_forward))),
    (5, "05_load.jpg", jpeg(lambda: button(glyph_eject))),
    (6, "06_muted.jpg", jpeg(lambda: button(glyph_muted))),
    (7, "07_not_muted.jpg", jpeg(lambda: button(glyph_note))),
    (8, "08_next.jpg", jpeg(lambda: button(glyph_next))),
    (9, "09_auto_next.jpg", jpeg(lambda: button(glyph_wave))),
    (10, "10_cbr.jpg", jpeg(lambda: badge("cbr", RED))),
    (11, "11_vbr.jpg", jpeg(lambda: badge("vbr", BLUE))),
    (15, "15_about.ico", lambda: ico_bmp_bytes(trademark())),
    (16, "16_logo.jpg", jpeg(logo, progressive=True)),
    (17, "17_previous.jpg", jpeg(lambda: button(glyph_previous))),
    (19, "19_compact.jpg", jpeg(lambda: arrow(up=False))),
    (20, "20_advanced_banner.jpg", jpeg(advanced_banner, progressive=True)),
    (21, "21_repeat.jpg", jpeg(lambda: button(glyph_repeat))),
    (22, "22_pin_blue.jpg", jpeg(lambda: pin(BLUE, pushed=False))),
    (23, "23_bolt.ico", lambda: ico_png_bytes(lightning())),
    (24, "24_load_movie.jpg", jpeg(lambda: button(glyph_movie))),
    (25, "25_advanced.jpg", jpeg(lambda: arrow(up=True))),
    (26, "26_flac.png", lambda: palette_png_bytes(flac_badge(), FLAC_PALETTE)),
    (27, "27_screen1.png", lambda: png_bytes(digit_box("1", (214, 20, 20)))),
    (28, "28_screen2.png", lambda: png_bytes(digit_box("2", (24, 78, 216)))),
    (29, "29_no_song.jpg", jpeg(lambda: badge("NO\nSNG", (246, 128, 0), face="narrow-bold",
                                              fit=(22.0, 21.0), line_gap=1.6))),
    (30, "30_pin_red.jpg", jpeg(lambda: pin((214, 22, 22), pushed=True))),
]


def write_set(out_dir, output):
    """Every image, each final pixel painted as output x output image pixels."""
    os.makedirs(out_dir, exist_ok=True)
    skin_paint.OUTPUT = output
    try:
        for number, name, make in IMAGES:
            data = make()
            with open(os.path.join(out_dir, name), "wb") as f:
                f.write(data)
            print(f"{output}x {number:2d} {name:24s} {len(data):6d} bytes")
    finally:
        skin_paint.OUTPUT = 1


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "images"))
    write_set(out_dir, 1)
    write_set(out_dir + "_2x", 2)


if __name__ == "__main__":
    main()
