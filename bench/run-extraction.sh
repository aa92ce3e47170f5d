#!/usr/bin/env bash
# Extraction throughput: `tamber extract` of a generated BDMV folder (hot cache) against `cat` of the
# same files into one file on the same disk, in one run; wall time, processor time (user + system) and
# peak memory from /usr/bin/time. Goal: at most 1.10x the time of cat, peak memory under 64 MiB.
# tamber flushes the image to the disk (fdatasync) before it gives it its name, so the cat side is
# `cat FILES >OUT && sync --data OUT`: both times end with the bytes on the disk. Plain `cat` (bytes
# left in the page cache) runs too, for reference. Rounds alternate the commands; the summary gives the
# best and the median of each and their ratios.
# usage: bench/run-extraction.sh [size-in-GiB (default 4)] [work folder (default /tmp/tamber-bench-extract)] [rounds (default 5)]
# build tree: $BUILD_DIR (default build, configured as Release)
set -euo pipefail
cd "$(dirname "$0")/.."
size_gib="${1:-4}"
work="${2:-/tmp/tamber-bench-extract}"
rounds="${3:-5}"
build="${BUILD_DIR:-build}"
log="$(mktemp)"
trap 'rm -f "$log" "$work/cat.out" "$work/image.iso" "$work/time.txt" "$work/results.txt"' EXIT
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

# One line per command: wall seconds, user + system seconds, peak resident KiB.
measure() { /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>&1; awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$work/time.txt"; }
results="$work/results.txt"
: >"$results"
for round in $(seq 1 "$rounds"); do
  rm -f "$work/cat.out" "$work/image.iso"; sync
  read -r wall_plain cpu_plain _ < <(measure sh -c "cat \"\$@\" >'$work/cat.out'" sh "${files[@]}")
  rm -f "$work/cat.out"; sync
  read -r wall_cat cpu_cat _ < <(measure sh -c "cat \"\$@\" >'$work/cat.out' && sync --data '$work/cat.out'" sh "${files[@]}")
  rm -f "$work/cat.out"; sync
  read -r wall_extract cpu_extract rss < <(measure "$tamber" extract "$source" -o "$work/image.iso")
  [ -s "$work/image.iso" ] || { echo "run-extraction: no image written" >&2; exit 1; }
  rm -f "$work/image.iso"; sync
  echo "round $round: cat ${wall_plain}s (cpu ${cpu_plain}s), cat+sync ${wall_cat}s (cpu ${cpu_cat}s)," \
       "tamber extract ${wall_extract}s (cpu ${cpu_extract}s), peak ${rss} KiB"
  echo "$wall_cat $cpu_cat $wall_extract $cpu_extract $rss $wall_plain $cpu_plain" >>"$results"
done
awk -v b="$bytes" '
  { wc[NR] = $1; cc[NR] = $2; we[NR] = $3; ce[NR] = $4; if ($5 > m) m = $5; wp[NR] = $6; cp[NR] = $7 }
  function best(a,   i, x) { x = a[1]; for (i = 2; i <= NR; i++) if (a[i] < x) x = a[i]; return x }
  function median(a,   i, j, t, n, s) { n = NR; for (i = 1; i <= n; i++) s[i] = a[i];
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
    return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2 }
  END {
    printf "source: %.2f GiB, %d rounds\n", b / 1073741824, NR
    printf "wall, best:   cat+sync %.2f s (%.0f MB/s), tamber extract %.2f s (%.0f MB/s), ratio %.3f (goal <= 1.10)\n",
           best(wc), b / best(wc) / 1e6, best(we), b / best(we) / 1e6, best(we) / best(wc)
    printf "wall, median: cat+sync %.2f s, tamber extract %.2f s, ratio %.3f\n", median(wc), median(we), median(we) / median(wc)
    printf "cpu, median:  cat+sync %.2f s, tamber extract %.2f s, ratio %.3f\n", median(cc), median(ce), median(ce) / median(cc)
    printf "plain cat, median: wall %.2f s (tamber/cat %.3f), cpu %.2f s (tamber/cat %.3f)\n",
           median(wp), median(we) / median(wp), median(cp), median(ce) / median(cp)
    printf "peak memory of tamber extract: %.1f MiB (goal < 64 MiB)\n", m / 1024
  }' "$results"
