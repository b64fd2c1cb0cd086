#!/usr/bin/python3
"""Writes an animated GIF for the transcoder's tests and benchmark.

make_gif.py OUT WIDTH HEIGHT FRAMES [DELAY_MS]

Frame i is a palette gradient shifted by i with a square that moves across
it, so neighbouring frames differ as in a real animation.
"""
import sys

from PIL import Image, ImageDraw


def frames(width, height, count):
    palette = []
    for i in range(256):
        palette += [i, (i * 3) % 256, 255 - i]
    for i in range(count):
        row = bytes(((x * 255 // max(1, width - 1)) + i * 3) % 256 for x in range(width))
        image = Image.frombytes("P", (width, height), row * height)
        image.putpalette(palette)
        side = max(1, min(width, height) // 4)
        left = (i * 7) % max(1, width - side)
        ImageDraw.Draw(image).rectangle([left, height // 3, left + side, height // 3 + side], fill=0)
        yield image


def main():
    out, width, height, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    delay = int(sys.argv[5]) if len(sys.argv) > 5 else 100
    images = list(frames(width, height, count))
    images[0].save(out, save_all=True, append_images=images[1:], duration=delay, loop=0, optimize=False)


if __name__ == "__main__":
    main()
