#!/usr/bin/env python3
"""Writes assets/icons/velmar.svg, the program's icon, and renders it as velmar-48.png and
velmar-256.png for the desktop's icon theme (hicolor), and as raw RGBA pixels at 16, 32, 64 and
128 pixels (velmar-N.rgba) for the window's own icon: read without an image reader, which would
first load every image plugin to ask whether it reads PNG.

The icon is the profile chart in small: the five score bands from very high (top) to very low,
and a profile line across the five factors. Rendering needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
"""
import subprocess
import tempfile
from pathlib import Path

SIZE = 256
# The chart's bands, very high to very low (src/core/reports/ProfileChart.cpp).
BANDS = ["#dc4193", "#ca6fb6", "#ea8ea3", "#f7a8e9", "#fcc7f5"]
BACKGROUND = "#3d8a52"
LINE = "#1b1b1b"
# One point per factor: N, E, O, A, C.
PROFILE = [(66, 150), (97, 84), (128, 118), (159, 70), (190, 134)]


def svg():
    card_x, card_y, card_w, card_h = 44, 44, 168, 168
    band_h = card_h / len(BANDS)
    bands = "\n".join(
        f'    <rect x="{card_x}" y="{card_y + i * band_h:g}" width="{card_w}" height="{band_h:g}" fill="{colour}"/>'
        for i, colour in enumerate(BANDS))
    points = " ".join(f"{x},{y}" for x, y in PROFILE)
    dots = "\n".join(
        f'  <circle cx="{x}" cy="{y}" r="11" fill="#ffffff" stroke="{LINE}" stroke-width="6"/>' for x, y in PROFILE)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Made by tools/make_icon.py; edit the script, not this file. -->
<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <rect x="16" y="16" width="224" height="224" rx="40" fill="{BACKGROUND}"/>
  <clipPath id="card">
    <rect x="{card_x}" y="{card_y}" width="{card_w}" height="{card_h}" rx="14"/>
  </clipPath>
  <g clip-path="url(#card)">
{bands}
  </g>
  <polyline points="{points}" fill="none" stroke="{LINE}" stroke-width="10" stroke-linejoin="round" stroke-linecap="round"/>
{dots}
</svg>
"""


def main():
    folder = Path(__file__).resolve().parent.parent / "assets" / "icons"
    folder.mkdir(parents=True, exist_ok=True)
    source = folder / "velmar.svg"
    source.write_text(svg(), encoding="utf-8")
    def render(size, png):
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                        "--output", str(png), str(source)], check=True)

    for size in (48, 256):
        render(size, folder / f"velmar-{size}.png")
    with tempfile.TemporaryDirectory() as scratch:
        for size in (16, 32, 64, 128):
            png = Path(scratch) / f"{size}.png"
            render(size, png)
            subprocess.run(["convert", str(png), "-depth", "8", f"RGBA:{folder / f'velmar-{size}.rgba'}"], check=True)


if __name__ == "__main__":
    main()
