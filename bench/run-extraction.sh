#!/usr/bin/env bash
# Extraction throughput: `tamber extract` of a generated BDMV folder (hot cache) against `cat` of the
# same files into one file on the same disk, in one run; peak memory of the extraction from
# /usr/bin/time -v. Goal: at most 1.10x the time of cat, peak memory under 64 MiB.
# usage: bench/run-extraction.sh [size-in-GiB (default 4)] [work folder (default /tmp/tamber-bench-extract)]
# build tree: $BUILD_DIR (default build, configured as Release)
set -euo pipefail
cd "$(dirname "$0")/.."
size_gib="${1:-4}"
work="${2:-/tmp/tamber-bench-extract}"
build="${BUILD_DIR:-build}"
log="$(mktemp)"
trap 'rm -f "$log" "$work/cat.out" "$work/image.iso"' EXIT
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release && \
       cmake --build "$build" --target tamber --parallel 2; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-extraction: building tamber failed" >&2
  exit 1
fi
tamber="$build/TMJ/CLI/tamber"

# The source: navigation files and size_gib stream files of 1 GiB of random bytes, plus 200 small
# files; made once and kept for later runs.
source="$work/source-${size_gib}g"
if [ ! -f "$source/.complete" ]; then
  rm -rf "$source"
  mkdir -p "$source/BDMV/STREAM" "$source/BDMV/PLAYLIST" "$source/BDMV/CLIPINF" "$source/BDMV/BACKUP" "$source/EXTRA"
  head -c 120 /dev/urandom >"$source/BDMV/index.bdmv"
  head -c 4000 /dev/urandom >"$source/BDMV/MovieObject.bdmv"
  for i in $(seq 1 200); do head -c $((i * 997 % 60000)) /dev/urandom >"$source/EXTRA/file$i.dat"; done
  for i in $(seq 0 $((size_gib - 1))); do
    head -c 1G /dev/urandom >"$source/BDMV/STREAM/$(printf %05d "$i").m2ts"
  done
  touch "$source/.complete"
fi
files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(find "$source" -type f ! -name .complete -print0 | sort -z)
bytes=$(du -cb "${files[@]}" | tail -1 | cut -f1)

# Hot cache: read everything once.
cat "${files[@]}" >/dev/null

seconds() { /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1; cat "$work/time.txt"; }
best_cat="" best_extract="" peak_kib=0
for round in 1 2 3; do
  rm -f "$work/cat.out" "$work/image.iso"; sync
  read -r t_cat _ < <(seconds sh -c "cat \"\$@\" >'$work/cat.out'" sh "${files[@]}")
  rm -f "$work/cat.out"; sync
  read -r t_extract rss < <(seconds "$tamber" extract "$source" -o "$work/image.iso")
  [ -s "$work/image.iso" ] || { echo "run-extraction: no image written" >&2; exit 1; }
  echo "round $round: cat ${t_cat}s, tamber extract ${t_extract}s, peak ${rss} KiB"
  if [ -z "$best_cat" ] || awk "BEGIN{exit !($t_cat < $best_cat)}"; then best_cat=$t_cat; fi
  if [ -z "$best_extract" ] || awk "BEGIN{exit !($t_extract < $best_extract)}"; then best_extract=$t_extract; fi
  [ "$rss" -gt "$peak_kib" ] && peak_kib=$rss
done
awk -v b="$bytes" -v c="$best_cat" -v e="$best_extract" -v m="$peak_kib" 'BEGIN {
  printf "source: %.2f GiB\n", b / 1073741824
  printf "best of 3: cat %.2f s (%.0f MB/s), tamber extract %.2f s (%.0f MB/s), ratio %.3f (goal <= 1.10)\n",
         c, b / c / 1e6, e, b / e / 1e6, e / c
  printf "peak memory of tamber extract: %.1f MiB (goal < 64 MiB)\n", m / 1024
}'
