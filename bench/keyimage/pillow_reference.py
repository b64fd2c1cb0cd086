#!/usr/bin/python3
"""The reference for bench_keyimage: the same 112 px key composition (a 144 px
plugin icon fitted with its aspect kept onto a transparent key, a two-line
outlined title new each time, JPEG at quality 100) done with Pillow. It serves rounds asked on
standard input as "<fast|best> <count>" and answers each with one line of the
count's times in nanoseconds, so the benchmark can alternate its rounds with
ours. "fast" scales bilinearly with the basic text layout; "best" scales with
LANCZOS and the complex text layout where it is installed."""
import io
import sys
import time

from PIL import Image, ImageDraw, ImageFont, features

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SIZE = 112
icon = Image.new("RGBA", (144, 144), (200, 30, 30, 255))
ImageDraw.Draw(icon).ellipse([22, 22, 122, 122], fill=(250, 220, 40, 255))
complex_layout = ImageFont.Layout.RAQM if features.check("raqm") else ImageFont.Layout.BASIC
SETTINGS = {
    "fast": (Image.Resampling.BILINEAR, ImageFont.truetype(FONT, 13, layout_engine=ImageFont.Layout.BASIC)),
    "best": (Image.Resampling.LANCZOS, ImageFont.truetype(FONT, 13, layout_engine=complex_layout)),
}
titles = 0


def compose(resample, font, title):
    key = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    fitted = icon.copy()
    fitted.thumbnail((SIZE, SIZE), resample)
    key.alpha_composite(fitted, ((SIZE - fitted.width) // 2, (SIZE - fitted.height) // 2))
    d = ImageDraw.Draw(key)
    d.multiline_text((SIZE / 2, SIZE - 4), title, font=font, fill=(255, 255, 255, 255),
                     anchor="md", align="center", stroke_width=1, stroke_fill=(0, 0, 0, 255))
    out = io.BytesIO()
    key.convert("RGB").save(out, "JPEG", quality=100)
    return out.getvalue()


for line in sys.stdin:
    mode, count = line.split()
    resample, font = SETTINGS[mode]
    times = []
    for _ in range(int(count)):
        titles += 1
        title = "Key %d\nTitle" % titles
        t = time.perf_counter_ns()
        compose(resample, font, title)
        times.append(time.perf_counter_ns() - t)
    print(" ".join(map(str, times)), flush=True)
