#!/usr/bin/python3
"""Draws the player's application icon, the skin's glossy play button on a clear ground, at the
sizes desktops ask for: assets/icons/orlina-player-<N>.png (or into the folder given as the
argument). Run with Debian's Pillow: /usr/bin/python3 assets/draw_icons.py [OUTPUT_FOLDER]
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_buttons  # noqa: E402
import skin_paint  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)
BUTTON = 24  # the skin paints its buttons in a 24 x 24 box


def large_play_button():
    """The play button exactly as the skin paints it, but kept at painting size on a clear
    ground: the skin's helpers read SCALE when they paint, and the button's last step would
    shrink it to 24 px on the window grey."""
    saved = skin_paint.SCALE, skin_buttons.canvas, skin_buttons.shrink
    skin_paint.SCALE = 24  # 576 px: every icon size is drawn from at least twice its pixels
    skin_buttons.canvas = lambda w, h, background=None: saved[1](w, h)
    skin_buttons.shrink = lambda img, w, h: img
    try:
        return skin_buttons.button(skin_buttons.glyph_play)
    finally:
        skin_paint.SCALE, skin_buttons.canvas, skin_buttons.shrink = saved


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "icons")
    os.makedirs(out_dir, exist_ok=True)
    big = large_play_button()
    assert big.size == (BUTTON * 24, BUTTON * 24), big.size
    for size in SIZES:
        icon = big.resize((size, size), skin_paint.Image.LANCZOS)
        name = f"orlina-player-{size}.png"
        data = skin_paint.png_bytes(icon)
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print(f"{name:24s} {len(data):6d} bytes")


if __name__ == "__main__":
    main()
