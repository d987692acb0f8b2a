#!/usr/bin/env bash
# Times dxyview on large plotter streams: SVG, PNG and PDF, wall and
# processor time and peak resident memory, on all processors and on two.
#
# The streams are made by the built kmf2pl from KMF inputs that kmf_gen
# writes (bench/gen_kmf.cpp), so that they are what the converter sends.
#
# From the project root, after an optimised build:
#
#   cmake -S . -B build && cmake --build build -j4 && bench/preview_bench.sh
#
# Options:
#   --build DIR      build folder holding kmf2pl, preview/dxyview, bench/ (default: build)
#   --cache DIR      where the streams and pictures go (default: BUILD/bench-cache)
#   --profiles LIST  kmf_gen profiles to make the streams from (default: "mixed line")
#   --sizes LIST     stream sizes in MB, smallest first (default: "100 400 1000"); the
#                    SVG and the PDF are timed on the smallest, PNGs on all, and a PNG
#                    from standard input on the largest
#   --cores LIST     the processors of the two-processor runs, as taskset takes
#                    them (default: 0,1; "" for none)
#   --cores-at LIST  the sizes with two-processor runs too (default: 400)
#   --seed N         generator seed (default: 1)
#   --keep           keep the pictures
#
# Each run's figures come from GNU time (/usr/bin/time -v; Debian: time).
# A stream's size is reached within a few per cent: the KMF input is sized
# by the profile's ratio of stream to input, measured on a small sample.
# MB are 10^6 bytes.
set -euo pipefail

build=build
cache=
profiles="mixed line"
sizes="100 400 1000"
cores=0,1
cores_at=400
seed=1
keep=0

die() {
  echo "preview_bench.sh: $*" >&2
  exit 1
}

while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --profiles) profiles=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --cores-at) cores_at=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done
[[ -n $cache ]] || cache=$build/bench-cache

kmf2pl=$build/kmf2pl
dxyview=$build/preview/dxyview
# kmf_gen is built at the top of the build folder.
gen=$build/kmf_gen
[[ -x $gen ]] || gen=$build/bench/kmf_gen
for exe in "$kmf2pl" "$dxyview" "$gen"; do
  [[ -x $exe ]] || die "$exe not found: build first (cmake -S . -B $build && cmake --build $build -j4)"
done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing: install Debian's time package (apt-get install time)"
if [[ -n $cores ]] && ! command -v taskset >/dev/null; then
  die "taskset is missing (Debian: util-linux); or give --cores \"\""
fi
mkdir -p "$cache"

# stream PROFILE MB: the cached stream's path, made when missing or older
# than the programs that make it.
stream() {
  local profile=$1 mb=$2
  local file=$cache/$profile-${mb}MB-seed$seed.plt
  if [[ ! -s $file || $gen -nt $file || $kmf2pl -nt $file ]]; then
    local sample=$cache/sample.kmf
    "$gen" "$profile" 2 "$sample" "$seed" >/dev/null
    "$kmf2pl" "$sample" "$sample.plt" 2>/dev/null
    local kmf_mb
    kmf_mb=$(awk -v want="$mb" -v i="$(stat -c %s "$sample")" -v o="$(stat -c %s "$sample.plt")" \
      'BEGIN { printf "%.3f", want * i / o }')
    echo "making $file from $kmf_mb MB of KMF ($profile)" >&2
    "$gen" "$profile" "$kmf_mb" "$cache/input.kmf" "$seed" >/dev/null
    "$kmf2pl" "$cache/input.kmf" "$file.tmp" 2>/dev/null
    mv "$file.tmp" "$file"
    rm -f "$sample" "$sample.plt" "$cache/input.kmf"
  fi
  echo "$file"
}

# run LABEL STREAM OUTPUT CORES DXYVIEW-ARGS...: one timed run, one table row.
run() {
  local label=$1 in=$2 out=$3 on=$4
  shift 4
  local pin=()
  [[ -z $on ]] || pin=(taskset -c "$on")
  rm -f "$out"
  sync
  local input=("$in")
  [[ $label != *stdin* ]] || input=(-)
  if ! /usr/bin/time -v -o "$cache/time.txt" "${pin[@]}" "$dxyview" "$@" "${input[@]}" "$out" \
    <"$in" 2>"$cache/dxyview.err"; then
    cat "$cache/dxyview.err" >&2
    die "dxyview failed: $label"
  fi
  awk -v label="$label" -v mb="$(awk -v b="$(stat -c %s "$in")" 'BEGIN { printf "%.0f", b / 1e6 }')" \
    -v out_mb="$(awk -v b="$(stat -c %s "$out")" 'BEGIN { printf "%.1f", b / 1e6 }')" -v on="${on:-all}" '
    /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); wall = (n == 3 ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2]) }
    /User time/ { user = $NF } /System time/ { sys = $NF }
    /Maximum resident set size/ { rss = $NF / 1024 }
    END { printf "%-26s %7s %8s %9.1f %9.1f %8.0f %9s\n", label, mb, on, wall, user + sys, rss, out_mb }' \
    "$cache/time.txt"
  if [[ -s $cache/dxyview.err ]]; then sed 's/^/    /' "$cache/dxyview.err"; fi
  ((keep)) || rm -f "$out"
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "machine: ${cpu:-unknown cpu}, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "build:   $build (${build_type:-RelWithDebInfo by default})"
echo
printf '%-26s %7s %8s %9s %9s %8s %9s\n' run "in MB" cores "wall s" "cpu s" "RSS MB" "out MB"
smallest=${sizes%% *}
for profile in $profiles; do
  for mb in $sizes; do
    in=$(stream "$profile" "$mb")
    if [[ $mb == "$smallest" ]]; then
      run "$profile svg" "$in" "$cache/out.svg" ""
      run "$profile pdf A3L" "$in" "$cache/out.pdf" "" --paper A3L
    fi
    run "$profile png" "$in" "$cache/out.png" ""
    run "$profile png A3L" "$in" "$cache/out.png" "" --paper A3L
    if [[ -n $cores && " $cores_at " == *" $mb "* ]]; then
      run "$profile png" "$in" "$cache/out.png" "$cores"
      run "$profile png A3L" "$in" "$cache/out.png" "$cores" --paper A3L
    fi
  done
  largest=${sizes##* }
  run "$profile png stdin" "$(stream "$profile" "$largest")" "$cache/out.png" ""
done
echo
echo "png: the sheet is the drawing's extent (two passes over the stream); A3L: --paper A3L (one);"
echo "stdin: the stream on standard input, kept in a temporary file for the second pass;"
echo "cpu s: user + system; RSS: peak resident memory; 150 dpi."
