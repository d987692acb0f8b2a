"""Pixel checks of a browser's screenshot of a dxyview preview.

    browser_pixels.py demo DEMO.PNG      the demo sheet on A3 landscape
    browser_pixels.py glyphs GLYPHS.PNG  two kanji in their cells and a point
"""

import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = prev[x], prev[x - channels] if x >= channels else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


class Sheet:
    """The screenshot of a sheet whose upper left corner is (left, top) mm."""

    def __init__(self, path, left, top, px_per_mm):
        self.width, self.height, self.channels, self.rows = read_png(path)
        self.left, self.top, self.px = left, top, px_per_mm

    def pixel(self, x, y):
        return tuple(self.rows[y][x * self.channels:x * self.channels + 3])

    def at(self, x_mm, y_mm):
        return round((x_mm - self.left) * self.px), round((self.top - y_mm) * self.px)

    def colour(self, x_mm, y_mm):
        return self.pixel(*self.at(x_mm, y_mm))

    def dark(self, x, y):
        return sum(self.pixel(x, y)) < 3 * 128


def near(c, want, slack=60):
    return all(abs(a - b) <= slack for a, b in zip(c, want))


def check_demo(path):
    sheet = Sheet(path, 0, 297, 96 / 25.4)

    def found(x_mm, y_mm, want):
        # A 0.3 mm line is about a pixel wide and smoothed over two: look at
        # the pixels around too, and take a dark grey for black.
        x, y = sheet.at(x_mm, y_mm)
        slack = 120 if want == (0, 0, 0) else 60
        return any(near(sheet.pixel(x + dx, y + dy), want, slack) for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    checks = [
        # (what, x mm, y mm, expected colour near that place)
        ("the black house wall", 40, 110, (0, 0, 0)),
        ("the filled green box", 140, 30, (0, 160, 0)),
        ("the filled red circle", 66, 30, (255, 0, 0)),
        ("the filled yellow polygon", 220, 30, (224, 192, 0)),
    ]
    # Paper where no ink may be: inside the house between door and window,
    # and above the whole drawing.
    for what, x_mm, y_mm in (("paper inside the house", 100, 90), ("paper above the drawing", 300, 285)):
        x, y = sheet.at(x_mm, y_mm)
        if not all(near(sheet.pixel(x + dx, y + dy), (255, 255, 255), 8) for dx in (-3, 0, 3) for dy in (-3, 0, 3)):
            print(f"FAIL {what}: ink at ({x_mm}, {y_mm}) mm")
            return 1
        print(f"ok   {what}")
    failed = 0
    for what, x, y, want in checks:
        ok = found(x, y, want)
        print(f"{'ok  ' if ok else 'FAIL'} {what}: pixel at ({x}, {y}) mm is {sheet.colour(x, y)}, want about {want}")
        failed += not ok
    return 1 if failed else 0


def check_glyphs(path):
    # The frame's outer edge, half a 0.3 mm pen outside it, is the sheet's;
    # its 60.3 mm are 912 pixels.
    sheet = Sheet(path, -0.15, 30.15, 912 / 60.3)
    failed = 0

    def report(ok, what):
        nonlocal failed
        print(f"{'ok  ' if ok else 'FAIL'} {what}")
        failed += not ok

    # The ink of a 10 mm cell from (left, 10) mm, pixel by pixel.
    def cell_ink(left_mm):
        x0, y0 = sheet.at(left_mm, 20)
        size = round(10 * sheet.px)
        return [[sheet.dark(x0 + i, y0 + k) for i in range(size)] for k in range(size)]

    kan, ji = cell_ink(10), cell_ink(20)
    cell = len(kan) * len(kan)
    kan_ink = sum(map(sum, kan))
    ji_ink = sum(map(sum, ji))
    differ = sum(a != b for row_a, row_b in zip(kan, ji) for a, b in zip(row_a, row_b))
    # A box a tenth inside the cell would ink about a tenth of it, the same
    # in both cells.
    report(kan_ink > cell // 7, f"the first kanji inks {kan_ink} of its cell's {cell} pixels")
    report(ji_ink > cell // 7, f"the second kanji inks {ji_ink} of its cell's {cell} pixels")
    report(differ > cell // 20, f"the two cells differ in {differ} pixels")

    # The point: at least a pen's width across (0.3 mm, 4.5 pixels), dark
    # through its middle both ways.
    x, y = sheet.at(45, 20)
    across = sum(sheet.dark(x + d, y) for d in range(-6, 7))
    down = sum(sheet.dark(x, y + d) for d in range(-6, 7))
    report(across >= 4 and down >= 4, f"the point is {across} x {down} dark pixels")
    # And paper around it.
    report(not any(sheet.dark(x + dx, y + dy) for dx in (-12, 12) for dy in (-12, 12)), "paper around the point")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit({"demo": check_demo, "glyphs": check_glyphs}[sys.argv[1]](sys.argv[2]))
