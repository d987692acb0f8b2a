#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with dpkg
# --root into a scratch folder, checks its file list, its copyright file and
# changelog, runs the installed programs on the bundled example, renders both
# manual pages with man -l and groff, removes the package and checks that
# nothing is left.  cmake --install into a prefix is checked against the same
# file list.
#
#   tests/package_check.sh [build-folder]      (default: build-package)
#
# Takes about twenty seconds, most of it the build and lintian.
#
# Needs cmake, a C++ compiler, dpkg-dev (dpkg-shlibdeps), man-db, groff-base
# and lintian; as root it installs the last four with apt-get when they are
# missing.  Without root the package is unpacked with dpkg -x instead, and its
# removal is not tried.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

fail() {
  echo "package check: FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

# --- tools ------------------------------------------------------------------
missing=()
for p in dpkg-dev man-db groff-base lintian; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  ((EUID == 0)) || fail "missing packages: ${missing[*]} (apt-get install ${missing[*]})"
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kmf2pl-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# --- build the package --------------------------------------------------------
step "build and package ($build)"
# A new folder is configured as a packager would, without the tests, and
# with GoogleTest ruled out to show that nothing looks for it; an existing
# one is used as it is configured.
if [[ -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" >/dev/null
else
  cmake -S . -B "$build" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/kmf2pl_*.deb
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  fail "cpack"
}
debs=("$build"/kmf2pl_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || fail "cpack made no single kmf2pl_*.deb in $build"
deb=${debs[0]}
echo "package: $deb ($(stat -c %s "$deb") bytes)"

version=$(sed -n 's/^project(kmf2pl VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The package's version: the project's and the package's own revision, as
# the changelog's latest entry has it.
deb_version=$(sed -n '1s/^kmf2pl (\([^)]*\)).*/\1/p' cmake/debian/changelog)
[[ $deb_version == "$version"-* ]] || fail "the changelog's latest entry is '$deb_version', not for version $version"
arch=$(dpkg --print-architecture)
have_dxyview=0
[[ -f preview/CMakeLists.txt ]] && have_dxyview=1

# --- control fields -----------------------------------------------------------
step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kmf2pl ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$deb_version" ]] || fail "Version is '$(field Version)', the changelog's is $deb_version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)', dpkg says $arch"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
# dpkg-shlibdeps found the C and C++ libraries, with their versions.
[[ $(field Depends) == *"libc6 (>= "* && $(field Depends) == *"libstdc++6 (>= "* ]] ||
  fail "Depends is '$(field Depends)': dpkg-shlibdeps did not run?"
echo "Depends: $(field Depends)"

# --- lintian ------------------------------------------------------------------
step "lintian"
# Errors fail the check; warnings are shown.  Two are expected: the
# changelog closes no Debian bug (the package is not uploaded to Debian), and
# the example metafile holds Shift JIS text, as Japanese KMF files do.
# (Running as root draws a note of its own, left out.)
lintian_status=0
lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges is not recommended' "$scratch/lintian.log" || true
((lintian_status == 0)) || fail "lintian reports errors"

# --- the file list --------------------------------------------------------------
step "file list"
# Files (not folders) in the package, without the leading "./".
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '/$' | sort >"$scratch/files"
expected=(
  usr/bin/kmf2pl
  usr/share/man/man1/kmf2pl.1.gz
  usr/share/doc/kmf2pl/README.md
  usr/share/doc/kmf2pl/copyright
  usr/share/doc/kmf2pl/changelog.Debian.gz
  usr/share/doc/kmf2pl/examples/demo.kmf
)
if ((have_dxyview)); then
  expected+=(usr/bin/dxyview usr/share/man/man1/dxyview.1.gz usr/share/doc/kmf2pl/README.dxyview.md)
fi
# The pictures and files the README links to, so that its links work.
while read -r link; do
  expected+=("usr/share/doc/kmf2pl/$link")
done < <(grep -o '](\([^)#]*\))' README.md | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:' | sort -u)
for f in "${expected[@]}"; do
  grep -qxF "$f" "$scratch/files" || fail "the package lacks $f"
done
# Nothing else but documentation and examples: no test or benchmark
# programs, no headers or libraries.
unexpected=$(grep -vxF -f <(printf '%s\n' "${expected[@]}") "$scratch/files" |
  grep -v '^usr/share/doc/kmf2pl/' || true)
[[ -z $unexpected ]] || fail "unexpected files in the package: $unexpected"
# Programs executable by all, everything else readable by all, owned by root.
dpkg-deb -c "$deb" | awk '
  { path = $6; sub(/^\.\//, "", path) }
  $2 != "root/root" { print "owner " $2 ": " path; bad = 1 }
  path ~ /^usr\/bin\// && $1 ~ /^-/ && $1 != "-rwxr-xr-x" { print "mode " $1 ": " path; bad = 1 }
  path !~ /^usr\/bin\// && $1 ~ /^-/ && $1 != "-rw-r--r--" { print "mode " $1 ": " path; bad = 1 }
  $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "mode " $1 ": " path; bad = 1 }
  END { exit bad }' || fail "owners or modes above"
cat "$scratch/files"

# --- install into a scratch root ------------------------------------------------
root=$scratch/root
as_root=0
((EUID == 0)) && as_root=1
if ((as_root)); then
  step "dpkg --root install"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The scratch root's database knows none of the libraries the package
  # depends on; --path-include undoes any path-exclude of a slimmed-down
  # image's dpkg configuration, which would drop the manual pages.
  dpkg_root=(dpkg --root="$root" --force-depends --path-include='/*')
  "${dpkg_root[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || {
    cat "$scratch/dpkg.log"
    fail "dpkg -i"
  }
  dpkg --root="$root" -s kmf2pl | grep -qx 'Status: install ok installed' || fail "not installed"
  # What dpkg records agrees with the package's list.
  dpkg --root="$root" -L kmf2pl | sed 's|^/||' | while read -r f; do
    [[ -d $root/$f ]] || echo "$f"
  done | sort >"$scratch/installed"
  diff -u "$scratch/files" "$scratch/installed" || fail "dpkg -L differs from the package's list"
else
  step "dpkg -x (not root)"
  dpkg -x "$deb" "$root"
fi
for f in "${expected[@]}"; do
  [[ -f $root/$f ]] || fail "$f not installed"
done

# --- copyright and changelog ------------------------------------------------------
step "copyright and changelog"
doc=$root/usr/share/doc/kmf2pl
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file has no MIT (Expat) licence"
grep -q 'The Hershey Fonts were originally created by Dr\.' "$doc/copyright" ||
  fail "the copyright file lacks the Hershey glyphs' notice"
latest=$(zcat "$doc/changelog.Debian.gz" | head -1)
[[ $latest == "kmf2pl ($deb_version) "* ]] || fail "changelog.Debian.gz begins with '$latest'"

# --- the installed programs -------------------------------------------------------
step "installed kmf2pl on the example"
example=$root/usr/share/doc/kmf2pl/examples/demo.kmf
"$root/usr/bin/kmf2pl" "$example" "$scratch/demo.plt" 2>"$scratch/kmf2pl.err" ||
  fail "installed kmf2pl failed: $(cat "$scratch/kmf2pl.err")"
[[ -s $scratch/demo.plt ]] || fail "installed kmf2pl wrote nothing"
# The same stream as the program in the build folder, from the sources' example.
"$build/kmf2pl" examples/demo.kmf "$scratch/demo-build.plt" 2>/dev/null
cmp "$scratch/demo.plt" "$scratch/demo-build.plt" || fail "the installed kmf2pl writes another stream"
# A usage error is status 1.
status=0
"$root/usr/bin/kmf2pl" >/dev/null 2>&1 || status=$?
[[ $status == 1 ]] || fail "kmf2pl without arguments exits $status"
[[ $("$root/usr/bin/kmf2pl" --version) == "kmf2pl $version" ]] || fail "kmf2pl --version"
echo "$(wc -c <"$scratch/demo.plt") bytes of plotter commands"
if ((have_dxyview)); then
  step "installed dxyview on the stream"
  "$root/usr/bin/dxyview" --check "$scratch/demo.plt" || fail "dxyview --check"
  "$root/usr/bin/dxyview" "$scratch/demo.plt" "$scratch/demo.svg" || fail "dxyview"
  grep -q '<svg' "$scratch/demo.svg" || fail "dxyview wrote no SVG"
  "$root/usr/bin/dxyview" --help | grep -q '^Usage: dxyview' || fail "dxyview --help"
  [[ $("$root/usr/bin/dxyview" --version) == "dxyview $version" ]] || fail "dxyview --version"
fi

# --- the manual pages ---------------------------------------------------------------
step "manual pages"
pages=(kmf2pl)
((have_dxyview)) && pages+=(dxyview)
for page in "${pages[@]}"; do
  file=$root/usr/share/man/man1/$page.1.gz
  # man-db's own rendering, with groff's warnings on.
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l --warnings "$file" >"$scratch/$page.txt" 2>"$scratch/$page.warnings" ||
    fail "man -l $page: $(cat "$scratch/$page.warnings")"
  [[ ! -s $scratch/$page.warnings ]] || fail "man -l $page warns: $(cat "$scratch/$page.warnings")"
  # Every groff warning, not only man-db's default set, on a plain ASCII
  # terminal as well as a UTF-8 one.
  for device in ascii utf8; do
    zcat "$file" | groff -man -T"$device" -ww -z 2>"$scratch/$page.groff" ||
      fail "groff -T$device $page: $(cat "$scratch/$page.groff")"
    [[ ! -s $scratch/$page.groff ]] || fail "groff -T$device warns on $page: $(cat "$scratch/$page.groff")"
  done
  # The NAME line as mandb and whatis read it.
  lexgrog "$file" | grep -q "\"$page - " || fail "lexgrog finds no NAME in $page: $(lexgrog "$file")"
  # The header carries the package's version.
  zcat "$file" | grep -q "^\.TH [A-Z0-9]* 1 [0-9-]* \"kmf2pl $version\"" ||
    fail "$page.1: .TH does not name kmf2pl $version"
  # Nothing runs off the right margin.
  width=$(LC_ALL=C.UTF-8 wc -L <"$scratch/$page.txt")
  ((width <= 80)) || fail "$page renders lines $width columns wide on an 80-column page"
  echo "$page(1): $(wc -l <"$scratch/$page.txt") lines, no warnings"
done

# --- removal ---------------------------------------------------------------------------
if ((as_root)); then
  step "dpkg --root purge"
  dpkg --root="$root" --purge kmf2pl >"$scratch/dpkg.log" 2>&1 || {
    cat "$scratch/dpkg.log"
    fail "dpkg --purge"
  }
  if dpkg --root="$root" -s kmf2pl >/dev/null 2>&1; then fail "still known to dpkg after purge"; fi
  left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/*')
  [[ -z $left ]] || fail "left behind after purge: $left"
fi

# --- cmake --install -----------------------------------------------------------------------
step "cmake --install into a prefix"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./|usr/|' | sort >"$scratch/prefix-files"
diff -u "$scratch/files" "$scratch/prefix-files" || fail "cmake --install installs other files than the package"

echo "package check: OK"
