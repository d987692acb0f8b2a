#!/usr/bin/env bash
# Renders the demo sheet's preview in a real browser and checks pixels where
# ink must and must not be; with INK_CELLS (dxyview_ink_cells), compares the
# browser's picture with dxyview's own PNG of the sheet, cell by cell.
#   browser_check.sh KMF2PL DXYVIEW DEMO.KMF [INK_CELLS]
# Exits 77 (skipped) when no chromium is installed.
set -euo pipefail
kmf2pl=$1 dxyview=$2 demo=$3 ink_cells=${4:-}

browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $browser ]]; then
  echo "no chromium: skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kmf2pl" "$demo" "$work/demo.plt" 2>/dev/null
# A3 landscape: 420 x 297 mm with the plotter's origin at the lower left.
"$dxyview" --paper A3L "$work/demo.plt" "$work/demo.svg"

# At 96 px per inch the sheet is 1587 x 1123 px.
flags=(--headless --disable-gpu --hide-scrollbars --disable-background-networking
       --disable-component-update --disable-sync --no-first-run --disable-quic
       --user-data-dir="$work/profile" --window-size=1588,1123 --screenshot="$work/demo.png")
# Chromium refuses to run as root with its sandbox on.
if [[ $(id -u) == 0 ]]; then flags+=(--no-sandbox); fi
timeout 120 "$browser" "${flags[@]}" "file://$work/demo.svg" >"$work/browser.log" 2>&1 || {
  cat "$work/browser.log"
  exit 1
}

python3 - "$work/demo.png" <<'PY'
import struct, sys, zlib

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

width, height, channels, rows = read_png(sys.argv[1])
px = 96 / 25.4

def colour(x_mm, y_mm):
    x, y = round(x_mm * px), round((297 - y_mm) * px)
    return tuple(rows[y][x * channels:x * channels + 3])

def near(c, want, slack=60):
    return all(abs(a - b) <= slack for a, b in zip(c, want))

def found(x_mm, y_mm, want):
    # A 0.3 mm line is about a pixel wide and smoothed over two: look at the
    # pixels around too, and take a dark grey for black.
    x, y = round(x_mm * px), round((297 - y_mm) * px)
    slack = 120 if want == (0, 0, 0) else 60
    return any(near(tuple(rows[y + dy][(x + dx) * channels:(x + dx) * channels + 3]), want, slack)
               for dx in (-1, 0, 1) for dy in (-1, 0, 1))

checks = [
    # (what, x mm, y mm, expected colour near that place)
    ("the black house wall", 40, 110, (0, 0, 0)),
    ("the filled green box", 140, 30, (0, 160, 0)),
    ("the filled red circle", 66, 30, (255, 0, 0)),
    ("the filled yellow polygon", 220, 30, (224, 192, 0)),
]
# Paper where no ink may be: inside the house between door and window, and
# above the whole drawing.
for what, x, y in (("paper inside the house", 100, 90), ("paper above the drawing", 300, 285)):
    checks.append((what, x, y, (255, 255, 255)))
    if not all(near(tuple(rows[round((297 - y) * px) + dy][(round(x * px) + dx) * channels:(round(x * px) + dx) * channels + 3]), (255, 255, 255), 8)
               for dx in (-3, 0, 3) for dy in (-3, 0, 3)):
        print(f"FAIL {what}: ink at ({x}, {y}) mm")
        sys.exit(1)
failed = 0
for what, x, y, want in checks:
    got = colour(x, y)
    ok = found(x, y, want)
    print(f"{'ok  ' if ok else 'FAIL'} {what}: pixel at ({x}, {y}) mm is {got}, want about {want}")
    failed += not ok
sys.exit(1 if failed else 0)
PY

# dxyview's PNG at the browser's 96 dpi, against the browser's picture: in
# cells of 10.5 mm, each channel's ink within 0.005 and a sixth.
if [[ -n $ink_cells ]]; then
  "$dxyview" --paper A3L --dpi 96 "$work/demo.plt" "$work/dxyview.png"
  "$ink_cells" "$work/demo.png" "$work/dxyview.png" 40 28 0.005
fi
