#!/usr/bin/env bash
# Times a resumed run near the end of a large input against converting the
# whole input to NUL: a resumed run converts everything before its resume
# point too, and must take no longer for it.
#
# From the project root, after an optimised build:
#
#   cmake -S . -B build && cmake --build build -j && bench/resume.sh
#
# Options:
#   --build DIR       build folder holding kmf2pl and bench/ (default: build)
#   --cache DIR       where the inputs go (default: BUILD/bench-cache, shared with run.sh)
#   --size MB         input size of the line and mixed profiles (default: 1000, 1 GB)
#   --fill-size MB    input size of the fill profile (default: a quarter of --size)
#   --text-size MB    input size of the text profile (default: a quarter of --size)
#   --runs N          timed runs of each kind per profile, alternating (default: 5)
#   --profiles LIST   profiles to run (default: "line fill text mixed")
#   --back N          resume N command lines before the stream's end (default: 1000)
#   --seed N          generator seed (default: 1)
#
# Per profile, three kinds of run alternate: the whole input to NUL, the
# resumed run to NUL, and the resumed run to a file (the preamble and the
# last lines).  The table gives the median wall and CPU time of each and
# the ratios of the resumed runs' to the NUL conversion's (target: at most
# 1 within the noise of the machine, which the runs on standard error
# show; on a busy machine the CPU ratio is the steadier).
set -euo pipefail

build=build
cache=
size=1000
fill_size=
text_size=
runs=5
profiles="line fill text mixed"
back=1000
seed=1

die() {
  echo "resume.sh: $*" >&2
  exit 1
}

while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --fill-size) fill_size=$2; shift 2 ;;
    --text-size) text_size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --profiles) profiles=$2; shift 2 ;;
    --back) back=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive number"
[[ $back =~ ^[0-9]+$ ]] || die "--back needs a number"
[[ -n $fill_size ]] || fill_size=$(awk -v s="$size" 'BEGIN { printf "%g", s / 4 }')
[[ -n $text_size ]] || text_size=$(awk -v s="$size" 'BEGIN { printf "%g", s / 4 }')
[[ -n $cache ]] || cache=$build/bench-cache

kmf2pl=$build/kmf2pl
gen=$build/bench/kmf_gen
for exe in "$kmf2pl" "$gen"; do
  [[ -x $exe ]] || die "$exe not found: build first (cmake -S . -B $build && cmake --build $build -j)"
done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing: install Debian's time package (apt-get install time)"
mkdir -p "$cache"
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"

# The count of command lines in the input's stream: a resume point past
# the end is refused with it.
stream_lines() {
  { "$kmf2pl" "$1" NUL --resume=999999999999999 2>&1 >/dev/null || true; } |
    sed -n 's/.*the stream has only \([0-9]*\) command lines.*/\1/p'
}

# timed COMMAND...: "wall cpu" seconds of one run of the command (cpu:
# user + system, from /usr/bin/time, 10 ms resolution).
timed() {
  /usr/bin/time -f '%e %U %S' -o "$cache/time.txt" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$cache/time.txt"
}

echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) cpus"
echo "runs:    $runs of each kind per profile, alternating, medians; resumed $back lines before the end"
echo
printf '%-7s %6s %10s | %13s %13s %13s | %11s %11s\n' profile "in MB" lines "NUL s (cpu)" "resumed" \
  "to a file" "ratio (cpu)" "file (cpu)"
for profile in $profiles; do
  case "$profile" in
    line | mixed) mb=$size ;;
    fill) mb=$fill_size ;;
    text) mb=$text_size ;;
    *) die "unknown profile $profile" ;;
  esac
  in=$(input "$profile" "$mb")
  lines=$(stream_lines "$in")
  [[ -n $lines ]] || die "no line count for $in"
  n=$((lines > back ? lines - back : 0))
  out=$cache/out-resume.plt
  # Untimed: a warm page cache, and the resumed run checked.
  "$kmf2pl" "$in" "$out" --resume="$n" >/dev/null 2>&1 || die "the resumed run failed on $in"
  nul=() resumed=() to_file=()
  for ((i = 0; i < runs; i++)); do
    nul+=("$(timed "$kmf2pl" "$in" NUL)")
    resumed+=("$(timed "$kmf2pl" "$in" NUL --resume="$n")")
    rm -f "$out"
    to_file+=("$(timed "$kmf2pl" "$in" "$out" --resume="$n")")
  done
  rm -f "$out"
  echo "$profile: wall and cpu s: NUL ${nul[*]}; resumed ${resumed[*]}; to a file ${to_file[*]}" | tr '\n' ' ' >&2
  echo >&2
  # column K of the runs' "wall cpu" pairs, median
  med() { printf '%s\n' "${@:2}" | awk -v k="$1" '{ print $k }' | median; }
  awk -v p="$profile" -v mb="$(awk -v b="$(stat -c %s "$in")" 'BEGIN { printf "%.0f", b / 1e6 }')" -v l="$lines" \
    -v nw="$(med 1 "${nul[@]}")" -v nc="$(med 2 "${nul[@]}")" \
    -v rw="$(med 1 "${resumed[@]}")" -v rc="$(med 2 "${resumed[@]}")" \
    -v fw="$(med 1 "${to_file[@]}")" -v fc="$(med 2 "${to_file[@]}")" 'BEGIN {
      printf "%-7s %6s %10s | %6.2f (%4.2f) %6.2f (%4.2f) %6.2f (%4.2f) | %4.2f (%4.2f) %4.2f (%4.2f)\n",
        p, mb, l, nw, nc, rw, rc, fw, fc, rw / nw, rc / nc, fw / nw, fc / nc }'
done
echo
echo "seconds are medians of wall time, cpu (user + system) in brackets; ratio = resumed to NUL"
echo "over the whole input to NUL; file = resumed to a file over the whole input to NUL"
