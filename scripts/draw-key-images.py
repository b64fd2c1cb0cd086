#!/usr/bin/python3
"""Draws the program's own key-image pictures (knob overlays, fallbacks, mute
faces, scene buttons) into src/resources/keyimage/, and the question-mark picture of
unavailable actions as base64 text into src/tbunavailableimage.h.

Run again after changing a picture: /usr/bin/python3 scripts/draw-key-images.py
"""
import base64
import io
import os

from PIL import Image, ImageDraw, ImageFont

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = os.path.join(top, "src", "resources", "keyimage")
os.makedirs(out, exist_ok=True)

CYAN = (0, 220, 255, 255)
WHITE = (255, 255, 255, 255)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def font(size):
    try:
        return ImageFont.truetype(FONT, size)
    except OSError:
        return ImageFont.load_default()


def centred_text(draw, box, text, size, fill):
    f = font(size)
    l, t, r, b = draw.textbbox((0, 0), text, font=f)
    x = box[0] + (box[2] - box[0] - (r - l)) / 2 - l
    y = box[1] + (box[3] - box[1] - (b - t)) / 2 - t
    draw.text((x, y), text, font=f, fill=fill)


def save(img, name, **kw):
    img.save(os.path.join(out, name), **kw)


# Face of an action with an id but no loadable picture: plain magenta.
save(Image.new("RGBA", (256, 256), (255, 0, 255, 255)), "defaultActionImage.png")

def cross(d, box, width=8):
    d.line([(box[0], box[3]), (box[2], box[1])], fill=CYAN, width=width)


# Muted microphone on a knob screen.
img = Image.new("RGBA", (176, 112), (0, 0, 0, 255))
d = ImageDraw.Draw(img)
d.rounded_rectangle([74, 14, 102, 58], radius=14, outline=CYAN, width=5)
d.arc([62, 34, 114, 74], start=0, end=180, fill=CYAN, width=5)
d.line([(88, 74), (88, 84)], fill=CYAN, width=5)
cross(d, (60, 10, 116, 84), 6)
centred_text(d, (0, 86, 176, 110), "Mic", 18, CYAN)
save(img, "W6_micUnmuteDefaultAction-off.png")

# Muted loudspeakers (screen and phone) on a knob screen.
img = Image.new("RGBA", (176, 112), (0, 0, 0, 255))
d = ImageDraw.Draw(img)
d.rectangle([34, 22, 82, 58], outline=CYAN, width=4)
d.line([(58, 58), (58, 70)], fill=CYAN, width=4)
d.line([(44, 72), (72, 72)], fill=CYAN, width=4)
cross(d, (30, 16, 86, 78), 5)
d.rounded_rectangle([106, 16, 134, 72], radius=5, outline=CYAN, width=4)
cross(d, (100, 14, 140, 76), 5)
centred_text(d, (0, 84, 176, 110), "Master", 18, CYAN)
save(img, "W6_btn_media_off.png")


def knob_overlay(name, kind):
    img = Image.new("RGBA", (176, 112), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    ring = [60, 28, 116, 84]
    if kind == "press":
        d.ellipse(ring, outline=WHITE, width=5)
        d.ellipse([78, 46, 98, 66], fill=WHITE)
    else:
        d.arc(ring, start=200, end=340, fill=WHITE, width=6)
        if kind == "right":
            d.polygon([(118, 40), (104, 34), (116, 24)], fill=WHITE)
        else:
            d.polygon([(58, 40), (72, 34), (60, 24)], fill=WHITE)
    save(img, name)


knob_overlay("knob_press2.png", "press")
knob_overlay("knob_dextro2.png", "right")
knob_overlay("knob_levo2.png", "left")


def scene(name, symbol):
    img = Image.new("RGB", (76, 76), (24, 24, 28))
    d = ImageDraw.Draw(img)
    d.ellipse([4, 4, 72, 72], outline=(0, 120, 255), width=3)
    if symbol == "prev":
        d.polygon([(48, 22), (48, 54), (24, 38)], fill=(230, 230, 230))
    elif symbol == "next":
        d.polygon([(28, 22), (28, 54), (52, 38)], fill=(230, 230, 230))
    else:
        d.ellipse([26, 26, 50, 50], fill=(230, 230, 230))
    save(img, name, quality=92)


scene("previousScene.jpg", "prev")
scene("defaultScene.jpg", "default")
scene("nextScene.jpg", "next")

# Unavailable action: a white question mark on transparent, kept in the
# program as base64 text.
img = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
centred_text(d, (0, 0, 256, 256), "?", 200, WHITE)
buf = io.BytesIO()
img.save(buf, "PNG", optimize=True)
b64 = base64.b64encode(buf.getvalue()).decode("ascii")
lines = [b64[i:i + 100] for i in range(0, len(b64), 100)]
with open(os.path.join(top, "src", "tbunavailableimage.h"), "w") as f:
    f.write("#pragma once\n\n// Drawn by scripts/draw-key-images.py: a white question mark on a\n"
            "// transparent 256 x 256 PNG, the face of an action the deck cannot run.\n"
            "static const char tbUnavailableImageBase64[] =\n")
    for line in lines:
        f.write('    "%s"\n' % line)
    f.write("    ;\n")

names = sorted(n for n in os.listdir(out))
with open(os.path.join(top, "src", "resources", "keyimage.qrc"), "w") as f:
    f.write('<RCC>\n    <qresource prefix="/images">\n')
    for n in names:
        f.write('        <file alias="%s">keyimage/%s</file>\n' % (n, n))
    f.write("    </qresource>\n</RCC>\n")
