#!/usr/bin/python3
"""The reference for bench_keyimage: the same key composition (icon fitted with
its aspect kept onto a transparent key, a two-line outlined title, JPEG at
quality 100) done with Pillow. Prints one line per size: "<size> <median ns>"."""
import io
import statistics
import sys
import time

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
icon = Image.new("RGBA", (256, 200), (200, 30, 30, 255))
ImageDraw.Draw(icon).ellipse([40, 20, 216, 180], fill=(250, 220, 40, 255))
font = ImageFont.truetype(FONT, 13)


def compose(size):
    key = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    fitted = icon.copy()
    fitted.thumbnail((size, size), Image.LANCZOS)
    key.alpha_composite(fitted, ((size - fitted.width) // 2, (size - fitted.height) // 2))
    d = ImageDraw.Draw(key)
    d.multiline_text((size / 2, size - 4), "Key\nTitle", font=font, fill=(255, 255, 255, 255),
                     anchor="md", align="center", stroke_width=1, stroke_fill=(0, 0, 0, 255))
    out = io.BytesIO()
    key.convert("RGB").save(out, "JPEG", quality=100)
    return out.getvalue()


runs = int(sys.argv[1]) if len(sys.argv) > 1 else 300
for size in (72, 96, 112, 120):
    times = []
    for _ in range(runs):
        t = time.perf_counter_ns()
        compose(size)
        times.append(time.perf_counter_ns() - t)
    print(size, int(statistics.median(times)))
