#!/usr/bin/env bash
# Times kmf2pl against the floor program (bench/floor.cpp) on generated KMF
# inputs and prints, per profile, input and output MB/s, records per second,
# the ratio kmf2pl/floor and kmf2pl's peak resident memory.
#
# From the project root, after building (an optimised build: the project's
# default RelWithDebInfo, or Release):
#
#   cmake -S . -B build && cmake --build build -j && bench/run.sh
#
# Options:
#   --build DIR       build folder holding kmf2pl and bench/ (default: build)
#   --cache DIR       where the inputs and outputs go (default: BUILD/bench-cache)
#   --size MB         input size of the line and mixed profiles (default: 100)
#   --fill-size MB    input size of the fill profile (default: a quarter of --size;
#                     its output is about 40 times its input)
#   --text-size MB    input size of the text profile (default: a quarter of --size;
#                     its output is about 20 times its input)
#   --runs N          timed runs of each program per profile, alternating (default: 5)
#   --profiles LIST   profiles to run, e.g. "line mixed" (default: "line fill text mixed")
#   --seed N          generator seed (default: 1)
#   --no-sync         do not sync the disk before each timed run
#   --rss             also: peak resident memory of kmf2pl on a 10 MB line input
#   --rss-1g          --rss, and also on a 1 GB line input (about 1 GB of input
#                     and 0.8 GB of output on disk, and a minute or so)
#   --rss-only        only the peak-memory measurements
#   --keep            keep the output files
#
# Besides the wall time, each run's CPU time (user + system, from
# /usr/bin/time, 10 ms resolution) is taken: on a busy machine the CPU ratio
# is the steadier of the two.  MB are 10^6 bytes.  Each program writes its
# output to a file in the cache folder (never /dev/null, which kmf2pl would
# treat as a device); the file is removed, and the disk synced, before every
# timed run, so no run pays for another's truncation or write-back.  One
# untimed run of each program per profile comes first: it gives the output
# size the floor must write and warms the page cache.
set -euo pipefail

build=build
cache=
size=100
fill_size=
text_size=
runs=5
profiles="line fill text mixed"
seed=1
do_sync=1
rss=0
rss_1g=0
rss_only=0
keep=0

die() {
  echo "run.sh: $*" >&2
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
    --seed) seed=$2; shift 2 ;;
    --no-sync) do_sync=0; shift ;;
    --rss) rss=1; shift ;;
    --rss-1g) rss=1; rss_1g=1; shift ;;
    --rss-only) rss=1; rss_only=1; shift ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive number"
[[ -n $fill_size ]] || fill_size=$(awk -v s="$size" 'BEGIN { printf "%g", s / 4 }')
[[ -n $text_size ]] || text_size=$(awk -v s="$size" 'BEGIN { printf "%g", s / 4 }')
[[ -n $cache ]] || cache=$build/bench-cache

kmf2pl=$build/kmf2pl
gen=$build/bench/kmf_gen
floor=$build/bench/kmf_floor
for exe in "$kmf2pl" "$gen" "$floor"; do
  [[ -x $exe ]] || die "$exe not found: build first (cmake -S . -B $build && cmake --build $build -j)"
done
if [[ ! -x /usr/bin/time ]]; then
  die "/usr/bin/time is missing: install Debian's time package (apt-get install time)"
fi

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
sanitize=$(sed -n 's/^KMF2PL_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
case "$build_type" in
  Release | RelWithDebInfo | MinSizeRel) ;;
  *) echo "run.sh: warning: $build is a '${build_type:-unknown}' build; the figures mean little" >&2 ;;
esac
[[ $sanitize != ON ]] || echo "run.sh: warning: $build has the sanitizers on; the figures mean little" >&2

mkdir -p "$cache"
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"

meta() { # meta FILE KEY
  sed -n "s/.*\\b$2=\\([0-9]*\\).*/\\1/p" "$1.meta"
}

settle() {
  rm -f "$1"
  if ((do_sync)); then sync; fi
}

# timed OUT STATFILE COMMAND...: runs the command once and prints its wall
# time in seconds; its peak resident memory (KB) and its user and system
# seconds go to STATFILE, in that order.
timed() {
  local out=$1 statfile=$2 t
  shift 2
  settle "$out"
  local TIMEFORMAT=%3R
  # The command's own output goes to a log; only the time reaches $t.
  t=$( { time /usr/bin/time -f '%M %U %S' -o "$statfile" "$@" >>"$cache/run.log" 2>&1; } 2>&1 ) ||
    die "failed: $* (see $cache/run.log)"
  echo "$t"
}

# cpu_of STATFILE: user + system seconds of the last timed run.
cpu_of() {
  awk 'END { printf "%.2f\n", $2 + $3 }' "$1"
}

machine() {
  local cpu
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
  echo "machine: ${cpu:-unknown cpu}, $(nproc) cpus, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1e6 }' /proc/meminfo), $(uname -sr)"
  echo "build:   $build (${build_type:-unknown}), $(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)"
}

results=$cache/results.tsv
: >"$cache/run.log"

if ((!rss_only)); then
  machine
  echo "runs:    $runs per program per profile, alternating, medians; seed $seed"
  echo
  printf 'profile\tin_MB\tout_MB\trecords\tkmf2pl_s\tfloor_s\tratio\tin_MB/s\tout_MB/s\trec/s\tfloor_in_MB/s\trss_KB\tkmf2pl_cpu_s\tfloor_cpu_s\tcpu_ratio\n' >"$results"
  rows=()
  for profile in $profiles; do
    case "$profile" in
      line | mixed) mb=$size ;;
      fill) mb=$fill_size ;;
      text) mb=$text_size ;;
      *) die "unknown profile $profile" ;;
    esac
    in=$(input "$profile" "$mb")
    in_bytes=$(stat -c %s "$in")
    records=$(meta "$in" records)
    out_k=$cache/out-kmf2pl.plt
    out_f=$cache/out-floor.plt
    stat_file=$cache/stat.txt

    # Untimed: the output size, and a warm page cache for both programs.
    timed "$out_k" "$stat_file" "$kmf2pl" "$in" "$out_k" >/dev/null
    out_bytes=$(stat -c %s "$out_k")
    timed "$out_f" "$stat_file" "$floor" "$in" "$out_f" "$out_bytes" >/dev/null

    tk=() tf=() ck=() cf=() rss_max=0
    for ((i = 0; i < runs; i++)); do
      tk+=("$(timed "$out_k" "$stat_file" "$kmf2pl" "$in" "$out_k")")
      ck+=("$(cpu_of "$stat_file")")
      r=$(awk 'END { print $1 }' "$stat_file")
      ((r > rss_max)) && rss_max=$r
      [[ $(stat -c %s "$out_k") == "$out_bytes" ]] || die "kmf2pl's output size changed between runs"
      tf+=("$(timed "$out_f" "$stat_file" "$floor" "$in" "$out_f" "$out_bytes")")
      cf+=("$(cpu_of "$stat_file")")
    done
    mk=$(echo "${tk[*]}" | median)
    mf=$(echo "${tf[*]}" | median)
    mck=$(echo "${ck[*]}" | median)
    mcf=$(echo "${cf[*]}" | median)
    echo "$profile: wall kmf2pl ${tk[*]} s, floor ${tf[*]} s; cpu kmf2pl ${ck[*]} s, floor ${cf[*]} s" >&2
    row=$(awk -v p="$profile" -v ib="$in_bytes" -v ob="$out_bytes" -v r="$records" \
      -v tk="$mk" -v tf="$mf" -v rss="$rss_max" -v ck="$mck" -v cf="$mcf" 'BEGIN {
        printf "%s\t%.1f\t%.1f\t%d\t%.3f\t%.3f\t%.2f\t%.0f\t%.0f\t%.0f\t%.0f\t%d\t%.2f\t%.2f\t%.2f\n",
          p, ib / 1e6, ob / 1e6, r, tk, tf, (tf > 0 ? tk / tf : 0), ib / 1e6 / tk, ob / 1e6 / tk,
          r / tk, ib / 1e6 / tf, rss, ck, cf, (cf >= 0.05 ? ck / cf : -1) }')
    printf '%s\n' "$row" >>"$results"
    rows+=("$row")
    ((keep)) || rm -f "$out_k" "$out_f"
  done

  echo
  printf '%-7s %6s %7s %9s | %8s %7s %8s %6s %8s | %7s %7s %8s | %6s %9s  %s\n' \
    profile "in MB" "out MB" records "kmf2pl s" "in MB/s" "out MB/s" Mrec/s "peak RSS" \
    "floor s" "in MB/s" "out MB/s" ratio "cpu ratio" target
  for row in "${rows[@]}"; do
    IFS=$'\t' read -r p ib ob r tk tf ratio imbs ombs rps fimbs rsskb ck cf cratio <<<"$row"
    case "$p" in text) limit=2.0 ;; *) limit=1.5 ;; esac
    awk -v p="$p" -v ib="$ib" -v ob="$ob" -v r="$r" -v tk="$tk" -v tf="$tf" -v ratio="$ratio" \
      -v imbs="$imbs" -v ombs="$ombs" -v rps="$rps" -v fimbs="$fimbs" -v rss="$rsskb" -v l="$limit" \
      -v cratio="$cratio" 'BEGIN {
        printf "%-7s %6s %7s %9s | %8s %7s %8s %6.2f %5.1f MB | %7s %7s %8.0f | %6s %9s  <= %s: %s\n",
          p, ib, ob, r, tk, imbs, ombs, rps / 1e6, rss / 1024, tf, fimbs, ob / tf, ratio,
          (cratio < 0 ? "n/a" : cratio), l,
          (ratio + 0 <= l + 0 ? "met" : "missed") }'
  done
  echo
  echo "MB = 10^6 bytes; times are wall-clock medians; ratio = kmf2pl s / floor s (the target);"
  echo "cpu ratio = the same for user + system CPU seconds (n/a below 0.05 s of floor CPU);"
  echo "peak RSS is kmf2pl's largest"
  echo "(tab-separated: $results)"
fi

if ((rss)); then
  echo
  echo "peak resident memory of kmf2pl, line profile (target: below 8 MB and the same for every size):"
  sizes=(10)
  rss_seen=()
  ((rss_1g)) && sizes+=(1000)
  for mb in "${sizes[@]}"; do
    in=$(input line "$mb")
    out=$cache/out-rss.plt
    settle "$out"
    /usr/bin/time -v "$kmf2pl" "$in" "$out" 2>"$cache/time-v.txt" >/dev/null ||
      die "kmf2pl failed on $in"
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$cache/time-v.txt")
    secs=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$cache/time-v.txt")
    printf '  %5s MB input, %8.1f MB output: %6d KB (%.1f MB) in %s\n' "$mb" \
      "$(awk -v b="$(stat -c %s "$out")" 'BEGIN { print b / 1e6 }')" "$kb" \
      "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$secs"
    rm -f "$out"
    rss_seen+=("$kb")
  done
  # "The same": within 64 KB (16 pages), the noise of the C library and the
  # page rounding; what grows with the input grows by far more.
  verdict=met
  for kb in "${rss_seen[@]}"; do
    diff=$((kb - rss_seen[0]))
    ((kb < 8192 && diff <= 64 && diff >= -64)) || verdict=missed
  done
  ((${#rss_seen[@]} > 1)) || verdict="$verdict (one size only; --rss-1g adds 1 GB)"
  echo "  below 8 MB and the same within 64 KB: $verdict"
fi
