#!/usr/bin/env bash
# Times dxyview on plotter streams heavy with Japanese text: 20000 print
# commands of ten kanji and three half-width katakana in 3 mm cells (260000
# characters, 0.86 MB), the kanji drawn from a set of 300 (a plot's text),
# or from 3000 in random order (ten times as many glyphs decoded and kept).
# Prints wall and CPU seconds, peak resident memory and the SVG's size; with
# no Japanese font installed the glyphs are boxes and the figures say
# nothing.
#
#   bench/preview_kanji.sh [BUILD]      (default: build)
set -euo pipefail
build=${1:-build}
dxyview=$build/preview/dxyview
[[ -x $dxyview ]] || { echo "preview_kanji.sh: no $dxyview (build first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for kinds in 300 3000; do
  python3 - "$kinds" "$work/kanji$kinds.plt" <<'PY'
import random, sys
kinds, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(7)
# JIS X 0208 rows 0x30 to 0x4E: kanji of the first level, every code a character.
pool = [(rng.randint(0x30, 0x4E), rng.randint(0x21, 0x7E)) for _ in range(kinds)]
with open(path, "wb") as out:
    out.write(b"^IN\r\nJ1\r\nS3.00\r\n")
    for line in range(20000):
        out.write(b"M%d,%d\r\n" % (line // 200 * 4800 % 30000, line % 200 * 160))
        text = b"".join(bytes(rng.choice(pool)) for _ in range(10))
        out.write(b"P\x1bK" + text + b"\x1bH\xb1\xb2\xb3\r\n")
PY
  "$dxyview" --check "$work/kanji$kinds.plt"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$dxyview" "$work/kanji$kinds.plt" "$work/out.svg" 2>"$work/err"
  if grep -q "no Japanese font" "$work/err"; then
    cat "$work/err"
    exit 1
  fi
  awk -v kinds="$kinds" -v bytes="$(stat -c %s "$work/out.svg")" '{
    printf "%5d kinds of kanji: %s s wall, %.2f s CPU, %d MB peak, %.0f MB of SVG\n",
      kinds, $1, $2 + $3, $4 / 1024, bytes / 1e6 }' "$work/time"
done
