#!/usr/bin/env python3
"""Prints "X Y" where a picture appears pixel for pixel in a larger one, or
exits with 1. Both are read as raw RGB through ImageMagick's convert."""
import subprocess
import sys


def rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["convert", path + "[0]", "-alpha", "off", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout
    return int(size[0]), int(size[1]), data


def main():
    sw, sh, screen = rgb(sys.argv[1])
    pw, ph, pic = rgb(sys.argv[2])
    rows = [pic[y * pw * 3:(y + 1) * pw * 3] for y in range(ph)]
    for y in range(sh - ph + 1):
        line = screen[y * sw * 3:(y + 1) * sw * 3]
        start = line.find(rows[0])
        while start >= 0:
            if start % 3 == 0:
                x = start // 3
                if all(screen[(y + j) * sw * 3 + x * 3:(y + j) * sw * 3 + (x + pw) * 3] == rows[j]
                       for j in range(1, ph)):
                    print(x, y)
                    return 0
            start = line.find(rows[0], start + 1)
    return 1


sys.exit(main())
