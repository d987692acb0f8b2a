# Shell functions that bench/run.sh and bench/resume.sh share.  They read
# the scripts' settings: cache (the folder of inputs), gen (the generator)
# and seed.

# input PROFILE MB: the cached input's path; generated when missing or older
# than the generator.
input() {
  local file=$cache/$1-${2}MB-seed$seed.kmf
  if [[ ! -s $file || ! -s $file.meta || $gen -nt $file ]]; then
    echo "generating $file" >&2
    "$gen" "$1" "$2" "$file.tmp" "$seed" >"$file.meta.tmp"
    mv "$file.tmp" "$file"
    mv "$file.meta.tmp" "$file.meta"
  fi
  echo "$file"
}

median() {
  tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
