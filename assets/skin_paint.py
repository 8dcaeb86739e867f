"""Painting helpers for the skin: gradients, masks, shadows, text and the image containers.

Everything is painted at SCALE times the output size and shrunk at the end, so that edges come
out anti-aliased. Coordinates given to the helpers are in final pixels; they scale them. OUTPUT
is how many image pixels a final pixel becomes: 1 for the normal set, 2 for the set that HiDPI
screens show, painted by the same code with every length doubled.
"""
import io
import os
import struct

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SCALE = 4
OUTPUT = 1
GREY = (240, 240, 240)

_FONT_FILES = {
    "sans-bold": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "condensed-bold": "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
    "narrow-bold": "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf",
    "liberation-bold": "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
}


def font(name, px):
    path = _FONT_FILES[name]
    if not os.path.exists(path):
        raise SystemExit(f"draw_skin: font file {path} is missing (Debian packages fonts-dejavu-core, "
                         "fonts-liberation)")
    return ImageFont.truetype(path, max(1, round(px)))


def s(v):
    """Final pixels to painting pixels."""
    return v * SCALE * OUTPUT


def pts(points):
    return [(s(x), s(y)) for x, y in points]


def box(x0, y0, x1, y1):
    return [s(x0), s(y0), s(x1), s(y1)]


def canvas(w, h, background=None):
    """A painting surface for a w x h image; transparent unless a background colour is given."""
    colour = (0, 0, 0, 0) if background is None else tuple(background) + (255,)
    return Image.new("RGBA", (s(w), s(h)), colour)


def mask(size):
    return Image.new("L", size, 0)


def shrink(img, w, h):
    """The painting shrunk to a w x h final image (w x h times OUTPUT image pixels)."""
    return img.resize((w * OUTPUT, h * OUTPUT), Image.LANCZOS)


def _rgba(c):
    return tuple(c) + (255,) if len(c) == 3 else tuple(c)


def _lut(stops):
    """256 colours along a list of (position 0..1, colour) stops."""
    stops = [(p, _rgba(c)) for p, c in stops]
    table = []
    for i in range(256):
        t = i / 255
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1 or (p1, c1) == stops[-1]:
                f = 0 if p1 == p0 else min(1, max(0, (t - p0) / (p1 - p0)))
                table.append(tuple(round(a + (b - a) * f) for a, b in zip(c0, c1)))
                break
    return table


def _colourise(ramp, stops):
    table = _lut(stops)
    bands = [ramp.point([table[i][ch] for i in range(256)]) for ch in range(4)]
    return Image.merge("RGBA", bands)


def vgradient(size, stops, top=0, bottom=None):
    """A vertical gradient filling size; the stops run from row top to row bottom."""
    w, h = size
    top, bottom = round(top), h if bottom is None else round(bottom)
    ramp = Image.linear_gradient("L").resize((w, max(1, bottom - top)), Image.BILINEAR)
    full = Image.new("L", size, 0)
    full.paste(ramp, (0, top))
    if bottom < h:
        full.paste(255, (0, bottom, w, h))
    return _colourise(full, stops)


def hgradient(size, stops, left=0, right=None):
    w, h = size
    left, right = round(left), w if right is None else round(right)
    ramp = Image.linear_gradient("L").transpose(Image.Transpose.TRANSPOSE)
    ramp = ramp.resize((max(1, right - left), h), Image.BILINEAR)
    full = Image.new("L", size, 0)
    full.paste(ramp, (left, 0))
    if right < w:
        full.paste(255, (right, 0, w, h))
    return _colourise(full, stops)


def rgradient(size, centre, radius, stops):
    """A radial gradient around centre (painting pixels), reaching the last stop at radius."""
    ramp = Image.radial_gradient("L")  # 0 in the middle, 255 at distance 128
    d = max(1, round(radius * 2 * 256 / 255))
    ramp = ramp.resize((d, d), Image.BILINEAR)
    full = Image.new("L", size, 255)
    full.paste(ramp, (round(centre[0] - d / 2), round(centre[1] - d / 2)))
    return _colourise(full, stops)


def clip(layer, m):
    """layer seen only through mask m."""
    out = layer.copy()
    out.putalpha(ImageChops.multiply(layer.getchannel("A"), m))
    return out


def solid(size, colour, m=None):
    layer = Image.new("RGBA", size, _rgba(colour))
    return clip(layer, m) if m is not None else layer


def intersect(a, b):
    return ImageChops.multiply(a, b)


def over(base, layer):
    return Image.alpha_composite(base, layer)


def shadow(m, dx, dy, blur, colour=(0, 0, 0), opacity=1.0):
    """A soft shadow of mask m, moved by (dx, dy) final pixels."""
    shifted = ImageChops.offset(m, round(s(dx)), round(s(dy)))
    soft = shifted.filter(ImageFilter.GaussianBlur(s(blur)))
    if opacity != 1.0:
        soft = soft.point(lambda v: round(v * opacity))
    return solid(m.size, colour, soft)


def grow(m, px):
    """Mask m widened by px final pixels (a soft outline when blurred afterwards)."""
    size = max(3, round(s(px)) * 2 + 1)
    return m.filter(ImageFilter.MaxFilter(size))


def ellipse_mask(size, bounds):
    m = mask(size)
    ImageDraw.Draw(m).ellipse(box(*bounds), fill=255)
    return m


def polygon_mask(size, points):
    m = mask(size)
    ImageDraw.Draw(m).polygon(pts(points), fill=255)
    return m


def stroke(draw, points, width, fill=255):
    """A polyline with round joints and round ends; points and width in final pixels."""
    p = pts(points)
    draw.line(p, fill=fill, width=round(s(width)), joint="curve")
    r = s(width) / 2
    for x, y in (p[0], p[-1]):
        draw.ellipse([x - r, y - r, x + r, y + r], fill=fill)


def text_mask(size, text, face, fit_w, fit_h, centre, squash=1.0, line_gap=0.0):
    """A mask with text (one or more lines) as large as fits fit_w x fit_h final pixels, centred
    on centre. squash < 1 narrows the letters. Lines are centred on each other. The size is
    chosen by measuring at the normal set's painting size, so that both sets pick the same one."""
    lines = text.split("\n")

    def measure(px, scale):
        f = font(face, px * scale)
        boxes = [f.getbbox(line) for line in lines]
        heights = [b[3] - b[1] for b in boxes]
        width = max(b[2] - b[0] for b in boxes) * squash
        height = sum(heights) + line_gap * scale * (len(lines) - 1)
        return f, boxes, heights, width, height

    chosen = None
    for px in range(4, 400):
        _, _, _, width, height = measure(px, SCALE)
        if width > fit_w * SCALE or height > fit_h * SCALE:
            break
        chosen = px
    if chosen is None:
        raise SystemExit(f"draw_skin: '{text}' does not fit {fit_w}x{fit_h}")
    best = measure(chosen, SCALE * OUTPUT)
    f, boxes, heights, width, height = best
    block_w = round(max(b[2] - b[0] for b in boxes))
    block = Image.new("L", (block_w, round(height)), 0)
    d = ImageDraw.Draw(block)
    y = 0
    for line, b, h in zip(lines, boxes, heights):
        lw = b[2] - b[0]
        d.text(((block_w - lw) / 2 - b[0], y - b[1]), line, font=f, fill=255)
        y += h + s(line_gap)
    if squash != 1.0:
        block = block.resize((max(1, round(block_w * squash)), block.height), Image.LANCZOS)
    m = mask(size)
    m.paste(block, (round(s(centre[0]) - block.width / 2), round(s(centre[1]) - block.height / 2)))
    return m


# Containers -------------------------------------------------------------------------------------

def jpeg_bytes(img, progressive=False):
    out = io.BytesIO()
    img.convert("RGB").save(out, "JPEG", quality=95, subsampling=0, progressive=progressive,
                            optimize=True)
    return out.getvalue()


def png_bytes(img, **options):
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True, **options)
    return out.getvalue()


def palette_png_bytes(img, colours):
    """img (RGB) mapped onto exactly the given four colours, written as a 2-bit palette PNG."""
    assert len(colours) == 4
    pal = Image.new("P", (1, 1))
    pal.putpalette([c for colour in colours for c in colour] * 64)
    indexed = img.convert("RGB").quantize(palette=pal, dither=Image.Dither.NONE)
    indexed.putpalette([c for colour in colours for c in colour])
    return png_bytes(indexed, bits=2)


def _ico(entry_w, entry_h, payload):
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", entry_w % 256, entry_h % 256, 0, 0, 1, 32, len(payload), 6 + 16)
    return header + entry + payload


def ico_bmp_bytes(img):
    """An ICO holding one 32-bit BMP entry: BGRA rows bottom-up, then the 1-bit AND mask."""
    img = img.convert("RGBA")
    w, h = img.size
    row_bytes = ((w + 31) // 32) * 4
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, w * h * 4 + row_bytes * h, 0, 0, 0, 0)
    px = img.load()
    colour = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            r, g, b, a = px[x, y]
            colour += bytes((b, g, r, a))
    and_mask = bytearray()
    for y in reversed(range(h)):
        row = bytearray(row_bytes)
        for x in range(w):
            if px[x, y][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        and_mask += row
    return _ico(w, h, info + bytes(colour) + bytes(and_mask))


def ico_png_bytes(img):
    """An ICO holding one PNG entry."""
    w, h = img.size
    return _ico(w, h, png_bytes(img.convert("RGBA")))
