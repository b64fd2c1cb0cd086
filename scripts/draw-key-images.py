#!/usr/bin/python3
"""Draws the program's own key-image pictures (knob overlays, fallbacks, mute
faces, scene buttons) into src/resources/keyimage/, the action list's icons into
src/resources/actionlist/images/, the question-mark picture of unavailable
actions as base64 text into src/keycell/tbunavailableimage.h, and the icons and faces of
the built-in plugin folders (those scripts/builtinplugins.py names), and the
canvas's knob, device and style pictures into src/resources/canvas/images/ and
the keyboard picture's pieces into the program folder's CoreConfiguration,
the multi-action editor's pictures into src/resources/multiaction/images/, and
the profile panel's and scene list's icons and model fronts into
src/resources/profilepanel/images/, and the settings window's pictures into
src/resources/settings/images/.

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

# The action list's pictures: category icons, the search field's magnifier
# and clear cross, and the hiding toggle's two faces.
lists = os.path.join(top, "src", "resources", "actionlist", "images")
os.makedirs(os.path.join(lists, "CategoryIcon"), exist_ok=True)
LIGHT = (230, 230, 230, 255)


def category_icon(name, draw):
    img = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
    draw(ImageDraw.Draw(img))
    img.save(os.path.join(lists, "CategoryIcon", name + ".png"), optimize=True)


def letter_icon(name, text, fill=LIGHT):
    def draw(d):
        d.rounded_rectangle([3, 3, 45, 45], radius=9, outline=fill, width=3)
        centred_text(d, (3, 3, 45, 45), text, 20, fill)
    category_icon(name, draw)


letter_icon("tessaboard", "TB")
letter_icon("system", "T")
letter_icon("soundboard", "S")
letter_icon("pluginIcon", "M")
letter_icon("touchbar", "=")
letter_icon("multiAction", "+")
letter_icon("obsstudio", "O")
letter_icon("network", "N")
letter_icon("plainText", "Aa")
letter_icon("customplugin", "*")

img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.ellipse([5, 5, 21, 21], outline=(100, 100, 100, 255), width=3)
d.line([(19, 19), (28, 28)], fill=(100, 100, 100, 255), width=4)
img.save(os.path.join(lists, "search_icon_646464.png"), optimize=True)

for suffix, grey in (("e6e6e6", 230), ("ffffff", 255)):
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.line([(8, 8), (24, 24)], fill=(grey, grey, grey, 255), width=3)
    d.line([(8, 24), (24, 8)], fill=(grey, grey, grey, 255), width=3)
    img.save(os.path.join(lists, "cancel_icon_%s.png" % suffix), optimize=True)

for name, grey in (("treestatefc", 150), ("treestatenofc", 230)):
    img = Image.new("RGBA", (40, 40), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for y in (9, 19, 29):
        d.rectangle([6, y - 2, 10, y + 2], fill=(grey, grey, grey, 255))
        d.line([(14, y), (34, y)], fill=(grey, grey, grey, 255), width=3)
    img.save(os.path.join(lists, name + ".png"), optimize=True)

# The category arrows (light when the row is under the mouse) and the hiding
# mode's check boxes.
for name, grey in (("", 255), ("_dark", 150)):
    for kind, points in (("down", [(8, 12), (24, 12), (16, 22)]), ("right", [(12, 8), (22, 16), (12, 24)])):
        img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
        ImageDraw.Draw(img).polygon(points, fill=(grey, grey, grey, 255))
        img.save(os.path.join(lists, "arrow_%s_icon%s.png" % (kind, name)), optimize=True)

img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.rounded_rectangle([2, 2, 29, 29], radius=5, fill=(0, 120, 255, 255))
d.line([(8, 16), (14, 22), (24, 10)], fill=WHITE, width=4)
img.save(os.path.join(lists, "checkin.png"), optimize=True)
img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
ImageDraw.Draw(img).rounded_rectangle([2, 2, 29, 29], radius=5, outline=(150, 150, 150, 255), width=3)
img.save(os.path.join(lists, "notcheckin.png"), optimize=True)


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
with open(os.path.join(top, "src", "keycell", "tbunavailableimage.h"), "w") as f:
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


# ---- Faces of built-in actions, in their plugin folders --------------------
# Names without suffix are found by the image reader's suffix probing.
plugins = os.path.join(top, "src", "resources", "programfolder", "plugins")
SIDE = 144


def tile(grey):
    img = Image.new("RGBA", (SIDE, SIDE), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([4, 4, SIDE - 5, SIDE - 5], radius=26, fill=(38, 38, 44, 255))
    return img, d, ((120, 120, 120, 255) if grey else WHITE)


def tri(d, x, y, w, h, fill, left=False):
    if left:
        d.polygon([(x + w, y), (x + w, y + h), (x, y + h / 2)], fill=fill)
    else:
        d.polygon([(x, y), (x, y + h), (x + w, y + h / 2)], fill=fill)


def speaker(d, fill):
    d.rectangle([34, 56, 52, 88], fill=fill)
    d.polygon([(52, 56), (76, 36), (76, 108), (52, 88)], fill=fill)


def sun(d, fill, small=False):
    r = 16 if small else 22
    d.ellipse([72 - r, 72 - r, 72 + r, 72 + r], fill=fill)
    import math
    for i in range(8):
        a = i * math.pi / 4
        d.line([(72 + math.cos(a) * (r + 8), 72 + math.sin(a) * (r + 8)),
                (72 + math.cos(a) * (r + 20), 72 + math.sin(a) * (r + 20))], fill=fill, width=6)


def draw_face(kind, grey=False, caption=None):
    img, d, fill = tile(grey)
    if kind == "prev":
        d.rectangle([34, 46, 42, 98], fill=fill); tri(d, 44, 46, 50, 52, fill, left=True)
    elif kind == "next":
        tri(d, 50, 46, 50, 52, fill); d.rectangle([102, 46, 110, 98], fill=fill)
    elif kind == "play_pause":
        tri(d, 34, 46, 40, 52, fill); d.rectangle([84, 46, 94, 98], fill=fill); d.rectangle([102, 46, 112, 98], fill=fill)
    elif kind == "stop":
        d.rectangle([46, 46, 98, 98], fill=fill)
    elif kind == "ff":
        tri(d, 30, 46, 42, 52, fill); tri(d, 72, 46, 42, 52, fill)
    elif kind == "rewind":
        tri(d, 30, 46, 42, 52, fill, left=True); tri(d, 72, 46, 42, 52, fill, left=True)
    elif kind in ("volume", "volume_up", "volume_down", "mute"):
        speaker(d, fill)
        if kind == "volume":
            d.arc([62, 44, 106, 100], start=-50, end=50, fill=fill, width=6)
            d.arc([62, 30, 126, 114], start=-50, end=50, fill=fill, width=6)
        elif kind == "volume_up":
            d.rectangle([88, 68, 120, 76], fill=fill); d.rectangle([100, 56, 108, 88], fill=fill)
        elif kind == "volume_down":
            d.rectangle([88, 68, 120, 76], fill=fill)
        else:
            d.line([(88, 56), (118, 88)], fill=fill, width=7); d.line([(118, 56), (88, 88)], fill=fill, width=7)
    elif kind in ("bright_up", "bright_down"):
        sun(d, fill, small=True)
        d.rectangle([96, 18, 126, 26], fill=fill)
        if kind == "bright_up":
            d.rectangle([107, 7, 115, 37], fill=fill)
    elif kind == "sleep":
        # Crescent moon: a disc with an offset disc of the tile colour cut out, and two z's.
        d.ellipse([30, 34, 102, 106], fill=fill)
        d.ellipse([52, 22, 118, 88], fill=(38, 38, 44, 255))
        centred_text(d, (92, 24, 120, 52), "z", 26, fill)
        centred_text(d, (104, 6, 128, 30), "z", 18, fill)
    elif kind == "text":
        centred_text(d, (4, 4, SIDE - 4, SIDE - 4), caption, 40, fill)
    if caption and kind != "text":
        centred_text(d, (4, 106, SIDE - 4, 136), caption, 18, fill)
    return img


def put(plugin, name, img):
    folder = os.path.join(plugins, plugin, "Images")
    os.makedirs(folder, exist_ok=True)
    img.save(os.path.join(folder, name + ".png"), optimize=True)


def put_both(plugin, name, *args, **kw):
    put(plugin, name, draw_face(*args, **kw))
    put(plugin, name + "_grey", draw_face(*args, grey=True, **kw))


media = "com.velmora.tessaboard.system.multimedia.sdPlugin"
for name, args in {
    "btn_media_prev_track": ("prev",), "btn_media_play_pause": ("play_pause",),
    "W6_btn_media_play_pause": ("play_pause",), "btn_media_next_track": ("next",),
    "btn_media_stop": ("stop",), "btn_media_mute": ("mute",), "btn_media_volume_up": ("volume_up",),
    "btn_media_volume_down": ("volume_down",), "btn_media_brightness_up": ("bright_up",),
    "btn_media_brightness_down": ("bright_down",), "btn_media_contrast_up": ("text", False, "C+"),
    "btn_media_contrast_down": ("text", False, "C-"), "btn_media_eject": ("text", False, "EJ"),
    "btn_media_video_mirror": ("text", False, "MIR"), "btn_media_fast_forward": ("ff",),
    "btn_media_rewind": ("rewind",), "btn_media_kbdbrightness_up": ("bright_up", False, "KB"),
    "btn_media_kbdbrightness_down": ("bright_down", False, "KB"), "btn_media_kbdbacklight": ("text", False, "KB"),
    "btn_media_volume": ("volume",), "W6_btn_media_volume": ("volume",),
}.items():
    kind = args[0]
    caption = args[2] if len(args) > 2 else None
    put_both(media, name, kind, caption=caption)

bright = "com.velmora.tessaboard.device.brightness.sdPlugin"
put_both(bright, "btn_keybrightness_increase", "bright_up")
put_both(bright, "btn_keybrightness_decrease", "bright_down")
put_both(bright, "W6_btn_keybrightness_increase", "bright_up")
put(bright, "W8_btn_keybrightness_increase", draw_face("bright_up"))
# The device sleep action belongs to the device group's plugin folder, beside brightness.
put_both(bright, "Sleep", "sleep")

page = "com.velmora.tessaboard.page.sdPlugin"
put_both(page, "changePage", "text", caption="P")
for n in range(1, 11):
    put_both(page, "W6_changePage%d" % n, "text", caption="P%d" % n)

rotate = "com.velmora.tessaboard.profile.rotate.sdPlugin"
for name in ("btn_switchProfile", "btn_switchProfile_knob", "W6_btn_switchProfile_knob"):
    put(rotate, name, draw_face("text", caption="PR"))

put("com.velmora.tessaboard.system.hotkey.sdPlugin", "W6_btn_custom_trigger_hotkey",
    draw_face("text", caption="HK"))
put("com.velmora.tessaboard.quickcontrol.sdPlugin", "W6_micUnmuteDefaultAction",
    draw_face("text", caption="MIC"))


# ---- The other built-in actions' icons and faces, named by the plugin table --
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import builtinplugins  # noqa: E402

RED = (255, 70, 60, 255)


def caption_face(caption, grey, colour=None):
    """A tile with a short caption, on one line or, at a blank, on two."""
    img, d, fill = tile(grey)
    if colour and not grey:
        fill = colour
        d.ellipse([60, 14, 84, 38], fill=fill)
    lines = caption.split(" ")
    size = 40 if len(lines) == 1 else 30
    while size > 14 and max(d.textbbox((0, 0), line, font=font(size))[2] for line in lines) > SIDE - 24:
        size -= 2
    height = (SIDE - 8) / len(lines)
    for i, line in enumerate(lines):
        top = 4 + i * height + (8 if len(lines) == 1 and colour else 0)
        centred_text(d, (4, top, SIDE - 4, top + height), line, size, fill)
    return img


def launch_face(grey, bare=False):
    """An arrow leaving a box; bare: white on transparent, for the list's icon."""
    if bare:
        img = Image.new("RGBA", (SIDE, SIDE), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        fill = WHITE
    else:
        img, d, fill = tile(grey)
    d.line([(40, 56), (40, 104), (104, 104), (104, 88)], fill=fill, width=8)
    d.line([(40, 56), (56, 56)], fill=fill, width=8)
    d.line([(62, 82), (104, 40)], fill=fill, width=8)
    d.polygon([(78, 36), (108, 36), (108, 66)], fill=fill)
    return img


def new_face(name, design, grey):
    if isinstance(design, str):
        return caption_face(design, grey)
    kind, caption = design[0], design[1]
    if kind == "launch":
        return launch_face(grey, bare=name.endswith("launch_white"))
    if kind == "text":
        return caption_face(caption, grey, RED if len(design) > 2 else None)
    return draw_face(kind, grey=grey, caption=caption)


for (folder, name), design in sorted(builtinplugins.pictures().items()):
    base = name[len("Images/"):]
    # Greyed copies too: the pages that follow a knob-group edit show "<image>_grey".
    put(folder, base, new_face(name, design, False))
    put(folder, base + "_grey", new_face(name, design, True))

# ---- The property inspector's frame pictures --------------------------------------
inspector = os.path.join(top, "src", "resources", "inspector", "images")
os.makedirs(inspector, exist_ok=True)
GREY = (150, 150, 150, 255)


def inspector_save(img, name, **kw):
    img.save(os.path.join(inspector, name), **kw)


# The board animation: a deck outline whose keys light up one after another.
frames = []
for lit in range(6):
    img = Image.new("RGB", (160, 100), (45, 45, 45))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((10, 10, 150, 90), radius=10, outline=(120, 120, 120), width=3)
    for i in range(6):
        x = 24 + (i % 3) * 40
        y = 20 + (i // 3) * 36
        d.rounded_rectangle((x, y, x + 32, y + 28), radius=5, fill=(0, 120, 255) if i == lit else (80, 80, 80))
    frames.append(img)
frames[0].save(os.path.join(inspector, "drawBoard.gif"), save_all=True, append_images=frames[1:],
               duration=300, loop=0)

# The delete button: a bin.
img = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.rectangle((4, 3, 15, 5), fill=GREY)
d.rectangle((8, 1, 11, 3), fill=GREY)
d.rectangle((5, 6, 14, 18), outline=GREY, width=2)
for x in (8, 11):
    d.line((x, 8, x, 16), fill=GREY, width=1)
inspector_save(img, "delete.png")

# The title style button: a letter T.
img = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
centred_text(ImageDraw.Draw(img), (0, 0, 20, 20), "T", 16, GREY)
inspector_save(img, "title_icon.png")

# The editor button of the multi-action panel: an arrow to the right.
img = Image.new("RGBA", (12, 12), (0, 0, 0, 0))
ImageDraw.Draw(img).polygon([(3, 1), (10, 6), (3, 11)], fill=(45, 45, 45, 255))
inspector_save(img, "button_arrow_right.png")

# The icon box's corner button: three dots.
img = Image.new("RGBA", (30, 30), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
for x in (12, 17, 22):
    d.ellipse((x - 2, 8 - 2, x + 2, 8 + 2), fill=(71, 71, 71, 255))
inspector_save(img, "tp-2.png")

# ---- The inspector pages' pictures --------------------------------------------------

# The select menu's mark of the shown item: a tick.
img = Image.new("RGBA", (12, 12), (0, 0, 0, 0))
ImageDraw.Draw(img).line([(1, 6), (4, 9), (11, 2)], fill=WHITE, width=2)
inspector_save(img, "selected.png")

# The drop-down arrows of select buttons and combo boxes.
for name, points in (("select_arrow_down_icon.png", [(1, 3), (11, 3), (6, 9)]),
                     ("arrow_up_icon.png", [(1, 9), (11, 9), (6, 3)])):
    img = Image.new("RGBA", (12, 12), (0, 0, 0, 0))
    ImageDraw.Draw(img).polygon(points, fill=(200, 200, 200, 255))
    inspector_save(img, name)

# The password field's eye.
img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.ellipse((3, 7, 21, 17), outline=(150, 150, 150, 255), width=2)
d.ellipse((9, 9, 15, 15), fill=(150, 150, 150, 255))
inspector_save(img, "password_show.png")


# ---- The built-in action editors' pictures -----------------------------------------

# The blank icon that keeps a hotkey submenu's icon column: fully transparent.
inspector_save(Image.new("RGBA", (12, 12), (0, 0, 0, 0)), "default_icon.png")


# The title position buttons: a key frame with a bar at the title's place.
def title_position(bar_top):
    img = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle((2, 2, 17, 17), outline=WHITE, width=1)
    d.rectangle((5, bar_top, 14, bar_top + 2), fill=WHITE)
    return img


for name, bar_top in (("top.png", 4), ("center.png", 9), ("bottom.png", 13)):
    inspector_save(title_position(bar_top), name)


# The title style buttons: B, I and U drawn in white.
def style_letter(letter, slant=0.0, underline=False):
    img = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    centred_text(d, (0, 0, 20, 18 if underline else 20), letter, 14, WHITE)
    if underline:
        d.line((5, 17, 14, 17), fill=WHITE, width=1)
    if slant:
        img = img.transform(img.size, Image.AFFINE, (1, slant, -slant * 10, 0, 1, 0), Image.BICUBIC)
    return img


inspector_save(style_letter("B"), "bold.png")
inspector_save(style_letter("I", slant=0.25), "italic.png")
inspector_save(style_letter("U", underline=True), "underline.png")


# The chooser buttons of the path rows, grey and (hovered) white.
def chooser(kind, colour):
    img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    if kind == "folder":
        d.polygon([(3, 7), (9, 7), (11, 9), (21, 9), (21, 19), (3, 19)], outline=colour, width=2)
    elif kind == "file":
        d.polygon([(6, 3), (14, 3), (18, 7), (18, 21), (6, 21)], outline=colour, width=2)
        d.line((14, 3, 14, 7, 18, 7), fill=colour, width=1)
    else:
        for x in (7, 12, 17):
            d.ellipse((x - 2, 10, x + 2, 14), fill=colour)
    return img


for kind, stem in (("folder", "selectFolder_icon"), ("file", "selectFile_icon"), ("dots", "select_icon")):
    inspector_save(chooser(kind, (150, 150, 150, 255)), stem + "_969696.png")
    inspector_save(chooser(kind, WHITE), stem + ".png")

# ---- The canvas's knob, picture and style pictures ---------------------------------
canvas = os.path.join(top, "src", "resources", "canvas", "images")
corecfg = os.path.join(top, "src", "resources", "programfolder", "CoreConfiguration")
for folder in (os.path.join(canvas, "caclu-ca"), os.path.join(canvas, "caclu-dig"), corecfg):
    os.makedirs(folder, exist_ok=True)


def canvas_save(img, name):
    img.save(os.path.join(canvas, name))


# Knob pictures of the calculator: a small and a large ring seen from above.
for name, size in (("knob1.png", 40), ("knob2.png", 80)):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((1, 1, size - 2, size - 2), fill=(90, 90, 94, 255), outline=(150, 150, 156, 255), width=2)
    d.ellipse((size // 4, size // 4, size * 3 // 4, size * 3 // 4), fill=(60, 60, 64, 255))
    d.line((size // 2, 3, size // 2, size // 4), fill=WHITE, width=2)
    canvas_save(img, name)


# The device picture, narrow and wide: a dark body with the knob panel at the
# right edge, and in the wide picture the display area to its left.
def device_picture(width):
    img = Image.new("RGBA", (width, 327), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, width - 1, 326), radius=24, fill=(32, 32, 36, 255), outline=(80, 80, 86, 255),
                        width=3)
    d.rounded_rectangle((width - 190, 8, width - 8, 230), radius=12, fill=(20, 20, 22, 255))
    if width > 450:
        d.rounded_rectangle((24, 24, width - 214, 302), radius=12, fill=(12, 40, 60, 255))
    return img


canvas_save(device_picture(450), "RJ10_1.png")
canvas_save(device_picture(972), "RJ10_2.png")
for name, left in (("RJ10_btn1.png", False), ("RJ10_btn2.png", True)):
    img = Image.new("RGBA", (20, 92), (45, 45, 45, 255))
    d = ImageDraw.Draw(img)
    pts = [(14, 34), (14, 58), (5, 46)] if left else [(6, 34), (6, 58), (15, 46)]
    d.polygon(pts, fill=WHITE)
    canvas_save(img, name)

# The style apply button: a tick.
img = Image.new("RGBA", (28, 28), (0, 0, 0, 0))
ImageDraw.Draw(img).line([(5, 15), (11, 21), (23, 7)], fill=WHITE, width=3)
canvas_save(img, "apply.png")

# The calculator's style previews: five calculator faces and five digit faces.
for folder, digits in (("caclu-ca", False), ("caclu-dig", True)):
    for i in range(1, 6):
        hue = [(40, 90, 160), (160, 60, 40), (40, 140, 70), (120, 60, 150), (150, 130, 40)][i - 1]
        img = Image.new("RGB", (288, 352), (24, 24, 28))
        d = ImageDraw.Draw(img)
        d.rounded_rectangle((16, 16, 271, 80), radius=8, fill=hue)
        centred_text(d, (16, 16, 271, 80), ("888" if digits else "C %d" % i), 30, WHITE)
        for r in range(4):
            for c in range(3):
                x, y = 24 + c * 84, 100 + r * 62
                d.rounded_rectangle((x, y, x + 72, y + 52), radius=6, fill=(60, 60, 66))
                centred_text(d, (x, y, x + 72, y + 52), str(r * 3 + c + 1) if digits else "+-x/"[r], 18, WHITE)
        img.save(os.path.join(canvas, folder, "caclu%d.png" % i))

# The keyboard picture's pieces, kept in the program folder.
img = Image.new("RGB", (48, 48), (70, 70, 75))
ImageDraw.Draw(img).rounded_rectangle((3, 3, 44, 44), radius=6, fill=(92, 92, 98))
img.save(os.path.join(corecfg, "KeyboardKey.png"))
img = Image.new("RGBA", (200, 50), (0, 0, 0, 0))
centred_text(ImageDraw.Draw(img), (0, 0, 200, 50), "KEYBOARD", 26, WHITE)
img.save(os.path.join(corecfg, "RUVOSAL.png"))
img = Image.new("RGB", (430, 120), (16, 16, 20))
d = ImageDraw.Draw(img)
for i in range(5):
    d.rounded_rectangle((10 + i * 84, 20, 84 + i * 84, 100), radius=8, fill=(20, 50, 80))
img.save(os.path.join(corecfg, "KnobScreen.png"))

# ---- The multi-action editor's pictures ---------------------------------------------
multiaction = os.path.join(top, "src", "resources", "multiaction", "images")
os.makedirs(multiaction, exist_ok=True)


def multiaction_save(img, name):
    img.save(os.path.join(multiaction, name), optimize=True)


# The panel's return button: an arrow to the left.
img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.line([(6, 12), (20, 12)], fill=LIGHT, width=3)
d.polygon([(3, 12), (11, 4), (11, 20)], fill=LIGHT)
multiaction_save(img, "return.png")


def key_cap(d, x, y, w, h):
    d.rounded_rectangle((x, y, x + w, y + h), radius=3, outline=LIGHT, width=2)


# Before the press-to-release delay: a key with an arrow down and one up.
img = Image.new("RGBA", (50, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
key_cap(d, 17, 4, 16, 16)
d.line([(7, 3), (7, 19)], fill=LIGHT, width=2)
d.polygon([(3, 15), (11, 15), (7, 21)], fill=LIGHT)
d.line([(43, 5), (43, 21)], fill=LIGHT, width=2)
d.polygon([(39, 9), (47, 9), (43, 3)], fill=LIGHT)
multiaction_save(img, "keydownup.png")

# Before the delay between two actions: two keys and the gap between them.
img = Image.new("RGBA", (50, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
key_cap(d, 3, 4, 14, 16)
key_cap(d, 33, 4, 14, 16)
for x in (21, 25, 29):
    d.ellipse((x - 1, 11, x + 1, 13), fill=LIGHT)
multiaction_save(img, "keykey.png")

# ---- The profile panel's and the scene list's pictures ------------------------------
panel = os.path.join(top, "src", "resources", "profilepanel", "images")
os.makedirs(os.path.join(panel, "EquipmentModel"), exist_ok=True)


def tool_icon(kind, colour):
    img = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    if kind == "add":
        d.line((10, 3, 10, 17), fill=colour, width=2)
        d.line((3, 10, 17, 10), fill=colour, width=2)
    elif kind == "remove":
        d.line((3, 10, 17, 10), fill=colour, width=2)
    elif kind == "edit_profile":
        # A list with a pen across it.
        for y in (5, 10, 15):
            d.line((2, y, 10, y), fill=colour, width=2)
        d.line((9, 17, 17, 5), fill=colour, width=3)
    elif kind == "edit":
        d.line((4, 16, 15, 5), fill=colour, width=3)
        d.line((3, 17, 6, 17), fill=colour, width=2)
    elif kind == "import":
        d.line((10, 2, 10, 12), fill=colour, width=2)
        d.polygon([(5, 8), (15, 8), (10, 14)], fill=colour)
        d.line((3, 17, 17, 17), fill=colour, width=2)
    elif kind == "export":
        d.line((10, 6, 10, 16), fill=colour, width=2)
        d.polygon([(5, 8), (15, 8), (10, 2)], fill=colour)
        d.line((3, 17, 17, 17), fill=colour, width=2)
    return img


for kind in ("add", "remove", "edit_profile", "edit", "import", "export"):
    for hex_colour in ("6f6f6f", "888888"):
        c = tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4)) + (255,)
        tool_icon(kind, c).save(os.path.join(panel, "%s_icon_%s.png" % (kind, hex_colour)))

# A scene row's icon: three stacked bars, as a menu.
img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
for y in (6, 12, 18):
    d.rounded_rectangle((4, y - 1, 20, y + 1), radius=1, fill=LIGHT)
img.save(os.path.join(panel, "menu_icon_24.png"))

# The default scene's mark: a gold star on a filled disc, fully opaque so it
# reads on any row colour.
img = Image.new("RGBA", (28, 28), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.ellipse((0, 0, 27, 27), fill=(255, 190, 0, 255))
import math
star = []
for i in range(10):
    r = 11 if i % 2 == 0 else 5
    a = -math.pi / 2 + i * math.pi / 5
    star.append((14 + r * math.cos(a), 14 + r * math.sin(a)))
d.polygon(star, fill=(255, 255, 255, 255))
img.save(os.path.join(panel, "default.png"))


# The models' fronts: a schematic deck with its keys, knobs and screens, and
# the family's name below, about 380 x 300.
def deck_front(name, keys=(0, 0), knobs=0, strip=False, screen=False, round_keys=0, accent=(0, 120, 255)):
    img = Image.new("RGBA", (380, 300), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((10, 20, 369, 250), radius=22, fill=(36, 36, 40, 255), outline=(96, 96, 104, 255), width=3)
    cols, rows = keys
    left, top, right, bottom = 34, 42, 345, 226
    if knobs:
        bottom -= 56
    if strip:
        bottom -= 24
    if screen:
        d.rounded_rectangle((left, top, right, top + 40), radius=6, fill=(12, 40, 60, 255))
        top += 52
    if cols and rows:
        w = (right - left) / cols
        h = (bottom - top) / rows
        size = min(w, h) - 10
        for r in range(rows):
            for c in range(cols):
                x = left + c * w + (w - size) / 2
                y = top + r * h + (h - size) / 2
                d.rounded_rectangle((x, y, x + size, y + size), radius=6, fill=(62, 62, 70, 255),
                                    outline=accent + (255,), width=2)
    if strip:
        d.rounded_rectangle((left, bottom + 6, right, bottom + 20), radius=6, fill=(24, 60, 90, 255))
    if round_keys:
        for i in range(round_keys):
            x = left + 20 + i * 40
            d.ellipse((x, bottom + 12, x + 26, bottom + 38), fill=(62, 62, 70, 255), outline=accent + (255,), width=2)
    if knobs:
        span = (right - left) / knobs
        for i in range(knobs):
            cx = left + span * i + span / 2
            cy = bottom + 30 if not round_keys else bottom + 30
            if round_keys:
                cx = right - 26 - i * 52
            d.ellipse((cx - 22, cy - 22, cx + 22, cy + 22), fill=(80, 80, 88, 255), outline=(150, 150, 158, 255),
                      width=3)
            d.line((cx, cy - 20, cx, cy - 8), fill=WHITE, width=3)
    centred_text(d, (0, 256, 380, 296), name, 22, WHITE)
    img.save(os.path.join(panel, "EquipmentModel", name + ".png"))


deck_front("428", keys=(5, 3))
deck_front("428S", keys=(8, 4), accent=(0, 200, 140))
deck_front("428W8", keys=(4, 2), knobs=2, round_keys=3, accent=(230, 120, 0))
deck_front("RJ10", keys=(5, 2), knobs=4, screen=True, accent=(200, 60, 200))
deck_front("428W6", keys=(3, 2), knobs=3, accent=(240, 200, 0))
deck_front("428W3", keys=(3, 1), knobs=3, accent=(120, 200, 255))
deck_front("421", keys=(3, 2), accent=(255, 80, 80))
deck_front("VUNE", keys=(3, 2), knobs=1, screen=True, accent=(80, 255, 120))
deck_front("5751D", keys=(5, 2), screen=True, accent=(160, 160, 255))
deck_front("847D", keys=(4, 2), strip=True, accent=(255, 160, 200))
deck_front("QVoxW7", keys=(4, 2), knobs=4, strip=True, accent=(0, 230, 230))


# ---- The settings window's pictures ---------------------------------------------
# The scene binding's warning and default-program icons, and the marks inside
# the device address fields.
settings_images = os.path.join(top, "src", "resources", "settings", "images")
os.makedirs(settings_images, exist_ok=True)


def settings_save(img, name):
    img.save(os.path.join(settings_images, name))


img = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.polygon([(32, 4), (61, 58), (3, 58)], fill=(255, 190, 0, 255))
d.rectangle((29, 22, 35, 43), fill=(40, 40, 40, 255))
d.ellipse((28, 47, 36, 55), fill=(40, 40, 40, 255))
settings_save(img, "warning.png")

img = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.rounded_rectangle((6, 6, 58, 58), radius=10, fill=(0, 120, 255, 255))
for i in range(2):
    for j in range(2):
        x, y = 16 + i * 18, 16 + j * 18
        d.rounded_rectangle((x, y, x + 13, y + 13), radius=3, fill=WHITE)
settings_save(img, "app.png")

img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.ellipse((1, 1, 31, 31), fill=(40, 180, 80, 255))
d.line((8, 16, 14, 22, 24, 10), fill=WHITE, width=3)
settings_save(img, "check_ok_icon.png")

img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.ellipse((1, 1, 31, 31), fill=(220, 50, 50, 255))
d.line((10, 10, 22, 22), fill=WHITE, width=3)
d.line((22, 10, 10, 22), fill=WHITE, width=3)
settings_save(img, "check_error_icon.png")

# ---- The vMix installer's buttons -----------------------------------------------------
# Download (an arrow onto a tray), choose a folder (an open folder) and take
# the folder of a file (a page with a folded corner), light on the dark window.
installer_images = os.path.join(top, "src", "resources", "streaming", "images", "PluginInstaller")
os.makedirs(installer_images, exist_ok=True)
INSTALLER_LIGHT = (220, 220, 220, 255)

img = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.rectangle((20, 4, 27, 24), fill=INSTALLER_LIGHT)
d.polygon([(11, 22), (37, 22), (24, 36)], fill=INSTALLER_LIGHT)
d.line((6, 32, 6, 43, 41, 43, 41, 32), fill=INSTALLER_LIGHT, width=4)
img.save(os.path.join(installer_images, "download_icon.png"))

img = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.polygon([(4, 10), (18, 10), (22, 15), (40, 15), (40, 22), (4, 22)], fill=INSTALLER_LIGHT)
d.polygon([(4, 40), (10, 22), (45, 22), (39, 40)], fill=(190, 190, 190, 255))
img.save(os.path.join(installer_images, "folder_open_icon.png"))

img = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.polygon([(10, 4), (30, 4), (39, 13), (39, 44), (10, 44)], outline=INSTALLER_LIGHT, width=3)
d.line((30, 4, 30, 13, 39, 13), fill=INSTALLER_LIGHT, width=3)
for y in (22, 29, 36):
    d.line((16, y, 33, y), fill=INSTALLER_LIGHT, width=2)
img.save(os.path.join(installer_images, "file_open_icon.png"))

# ---- The screen capture program's pictures and the start-up splash -------------------
# The toolbar's save, cancel and complete icons and the overlay's arrow cursor
# (tip at (15, 23)) into src/SnapGrabber/images/; the splash animation, a
# dozen frames of a deck whose keys light in turn, into the program folder.
snap_images = os.path.join(top, "src", "SnapGrabber", "images")
os.makedirs(snap_images, exist_ok=True)


def snap_save(img, name):
    img.save(os.path.join(snap_images, name))


img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.rounded_rectangle((2, 4, 21, 19), radius=2, outline=(40, 40, 40, 255), width=2, fill=(235, 245, 255, 255))
d.ellipse((5, 7, 9, 11), fill=(255, 190, 0, 255))
d.polygon([(4, 18), (10, 11), (14, 15), (17, 12), (20, 18)], fill=(40, 150, 80, 255))
snap_save(img, "save.png")

img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.line((5, 5, 18, 18), fill=(110, 110, 110, 255), width=3)
d.line((18, 5, 5, 18), fill=(110, 110, 110, 255), width=3)
snap_save(img, "cancel.png")

img = Image.new("RGBA", (27, 24), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.line((4, 12, 11, 19, 23, 5), fill=(20, 160, 70, 255), width=4, joint="curve")
snap_save(img, "complete.png")

# The arrow's tip lies on the hot spot; its body is drawn in bands of colour.
img = Image.new("RGBA", (29, 45), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
tip = (15, 23)
arrow = [tip, (15, 41), (19, 37), (22, 44), (25, 43), (22, 36), (28, 36)]
d.polygon(arrow, fill=(255, 255, 255, 255))
for i, colour in enumerate([(255, 60, 60), (255, 190, 0), (60, 200, 90), (0, 150, 255)]):
    y0 = 26 + i * 3
    d.polygon([(16, y0), (16, y0 + 3), (16 + (y0 + 3 - 24) * 12 // 13, y0 + 3),
               (16 + (y0 - 24) * 12 // 13, y0)], fill=colour + (255,))
d.line(arrow + [tip], fill=(0, 0, 0, 255), width=1)
# A small cross marks the exact point for a precise choice.
d.line((tip[0] - 6, tip[1], tip[0] - 2, tip[1]), fill=(0, 0, 0, 255))
d.line((tip[0], tip[1] - 6, tip[0], tip[1] - 2), fill=(0, 0, 0, 255))
snap_save(img, "cursor.png")

splash_frames = []
for frame in range(16):
    img = Image.new("RGB", (480, 270), (18, 22, 30))
    d = ImageDraw.Draw(img)
    for y in range(270):
        shade = 18 + y * 20 // 270
        d.line((0, y, 479, y), fill=(shade, shade + 4, shade + 14))
    d.rounded_rectangle((300, 60, 452, 212), radius=14, fill=(40, 44, 54), outline=(90, 96, 110), width=2)
    for k in range(9):
        col, row = k % 3, k // 3
        x, y = 312 + col * 46, 72 + row * 46
        lit = (k == frame % 9) or (k == (frame + 4) % 9 and frame % 2 == 0)
        fill = (0, 170, 255) if lit else (70, 76, 90)
        d.rounded_rectangle((x, y, x + 36, y + 36), radius=6, fill=fill)
    # A sweep of light runs along the bottom edge.
    x = frame * 480 // 16
    d.rectangle((x, 262, x + 60, 265), fill=(0, 170, 255))
    splash_frames.append(img.convert("P", palette=Image.ADAPTIVE, colors=64))
splash_dir = os.path.join(top, "src", "resources", "programfolder", "images")
os.makedirs(splash_dir, exist_ok=True)
splash_frames[0].save(os.path.join(splash_dir, "splash.gif"), save_all=True,
                      append_images=splash_frames[1:], duration=90, loop=0)

# ---- FlashUpdater's window background ---------------------------------------------
# 1600 x 800, drawn scaled into the 600 x 300 window: a dark blue field that
# lightens towards the top, with a faint deck outline behind the controls.
flash_images = os.path.join(top, "FlashUpdater", "images")
os.makedirs(flash_images, exist_ok=True)
img = Image.new("RGB", (1600, 800), (0, 0, 0))
d = ImageDraw.Draw(img)
for y in range(800):
    t = y / 799.0
    d.line((0, y, 1599, y), fill=(int(36 - 20 * t), int(58 - 30 * t), int(96 - 46 * t)))
d.rounded_rectangle((440, 70, 1160, 330), radius=36, outline=(90, 130, 190), width=6)
for row in range(2):
    for col in range(5):
        x = 480 + col * 132
        y = 100 + row * 110
        d.rounded_rectangle((x, y, x + 110, y + 90), radius=14, fill=(52, 84, 132))
img.save(os.path.join(flash_images, "428-1600x800.png"))
