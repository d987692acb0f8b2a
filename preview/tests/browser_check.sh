#!/usr/bin/env bash
# Renders previews in a real browser and checks pixels where ink must and
# must not be; with INK_CELLS (dxyview_ink_cells), also compares the
# browser's picture with dxyview's own PNG of the sheet, cell by cell.
#   browser_check.sh demo KMF2PL DXYVIEW DEMO.KMF [INK_CELLS]   the demo sheet
#   browser_check.sh glyphs DXYVIEW [INK_CELLS]                 two kanji and a point
# Exits 77 (skipped) when no chromium is installed, or for the glyphs when
# no Japanese font is.
set -euo pipefail
mode=$1
here=$(dirname "$0")

browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $browser ]]; then
  echo "no chromium: skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# screenshot PAGE PNG WIDTH HEIGHT: the page in a window of that many pixels.
screenshot() {
  local flags=(--headless --disable-gpu --hide-scrollbars --disable-background-networking
               --disable-component-update --disable-sync --no-first-run --disable-quic
               --user-data-dir="$work/profile" --window-size="$3,$4" --screenshot="$2")
  # Chromium refuses to run as root with its sandbox on.
  if [[ $(id -u) == 0 ]]; then flags+=(--no-sandbox); fi
  timeout 120 "$browser" "${flags[@]}" "file://$1" >"$work/browser.log" 2>&1 || {
    cat "$work/browser.log"
    exit 1
  }
}

case $mode in
  demo)
    kmf2pl=$2 dxyview=$3 demo=$4 ink_cells=${5:-}
    "$kmf2pl" "$demo" "$work/demo.plt" 2>/dev/null
    # A3 landscape: 420 x 297 mm with the plotter's origin at the lower left;
    # at 96 px per inch the sheet is 1587 x 1123 px.
    "$dxyview" --paper A3L "$work/demo.plt" "$work/demo.svg"
    screenshot "$work/demo.svg" "$work/demo.png" 1588 1123
    python3 "$here/browser_pixels.py" demo "$work/demo.png"
    # dxyview's PNG at the browser's 96 dpi: in cells of 10.5 mm, each
    # channel's ink within 0.005 and a sixth of the browser's.
    if [[ -n $ink_cells ]]; then
      "$dxyview" --paper A3L --dpi 96 "$work/demo.plt" "$work/dxyview.png"
      "$ink_cells" "$work/demo.png" "$work/dxyview.png" 40 28 0.005
    fi
    ;;
  glyphs)
    dxyview=$2
    # A frame of 60 x 30 mm; "漢" and "字" in 10 mm cells from (10, 10) mm;
    # a point as the converter draws one at (45, 20) mm.
    printf '%s\r\n' J1 M0,0 D2400,0,2400,1200,0,1200,0,0 S10 M400,400 \
      $'P\eK4A;z\eH' M1800,800 D1800,800 D1800,800 M0,0 >"$work/glyphs.plt"
    "$dxyview" --margin 0 "$work/glyphs.plt" "$work/glyphs.svg" 2>"$work/dxyview.log"
    if grep -q "no Japanese font" "$work/dxyview.log"; then
      cat "$work/dxyview.log"
      echo "no Japanese font: skipped"
      exit 77
    fi
    # The sheet is the frame and half the pen's width around it, 60.3 x
    # 30.3 mm, shown 912 px wide (four times its size at 96 px per inch).
    echo '<!DOCTYPE html><body style="margin:0"><img src="glyphs.svg" style="display:block;width:912px">' \
      >"$work/glyphs.html"
    screenshot "$work/glyphs.html" "$work/glyphs.png" 912 460
    python3 "$here/browser_pixels.py" glyphs "$work/glyphs.png"
    # dxyview's PNG of the same sheet at 384 dpi is 912 x 458 px, as the
    # browser shows it in a window of that height: in cells of 2.5 mm.
    ink_cells=${3:-}
    if [[ -n $ink_cells ]]; then
      screenshot "$work/glyphs.html" "$work/glyphs-sheet.png" 912 458
      "$dxyview" --margin 0 --dpi 384 "$work/glyphs.plt" "$work/dxyview.png" 2>/dev/null
      "$ink_cells" "$work/glyphs-sheet.png" "$work/dxyview.png" 24 12 0.005
    fi
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
