#!/usr/bin/env bash
# Image writing throughput: `tamber export` of a saved job and `tamber extract` of its generated BDMV
# folder (hot cache) against `cat` of the same files into one file on the same disk, in one run; wall
# time, processor time (user + system) and peak memory from /usr/bin/time. Goal: at most 1.10x the time
# of cat, peak memory under 64 MiB. tamber flushes the image to the disk (fdatasync) before it gives it
# its name, so the cat side is `cat FILES >OUT && sync --data OUT`: both times end with the bytes on the
# disk. Plain `cat` (bytes left in the page cache) runs too, for reference. Each command starts with
# the sources in the page cache and the previous output flushed and removed; each round starts with
# another command. The summary gives the best and the median of each and their ratios.
# usage: bench/run-image-output.sh [size-in-GiB (default 4)] [work folder (default /tmp/tamber-bench-image)] [rounds (default 5)]
# build tree: $BUILD_DIR (default build, configured as Release)
set -euo pipefail
cd "$(dirname "$0")/.."
size_gib="${1:-4}"
work="${2:-/tmp/tamber-bench-image}"
rounds="${3:-5}"
build="${BUILD_DIR:-build}"
log="$(mktemp)"
trap 'rm -f "$log" "$work/cat.out" "$work/image.iso" "$work/time.txt" "$work/results.txt" "$work/job.tamber"' EXIT
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release && \
       cmake --build "$build" --target tamber --parallel 2; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-image-output: building tamber failed" >&2
  exit 1
fi
tamber="$build/TMJ/CLI/tamber"

# The source: the navigation files of the disc-multi fixture (so that it imports as a job), size_gib
# stream files of 1 GiB of random bytes, plus 200 small files; made once and kept for later runs.
source="$work/source-${size_gib}g"
if [ ! -f "$source/.complete" ]; then
  rm -rf "$source"
  mkdir -p "$source/BDMV/STREAM" "$source/EXTRA"
  cp -r tests/data/disc-multi/BDMV/index.bdmv tests/data/disc-multi/BDMV/MovieObject.bdmv \
        tests/data/disc-multi/BDMV/PLAYLIST tests/data/disc-multi/BDMV/CLIPINF tests/data/disc-multi/BDMV/BACKUP "$source/BDMV/"
  for i in $(seq 1 200); do head -c $((i * 997 % 60000)) /dev/urandom >"$source/EXTRA/file$i.dat"; done
  for i in 0 1 2 3; do
    head -c $((size_gib * 256))M /dev/urandom >"$source/BDMV/STREAM/$(printf %05d "$i").m2ts"
  done
  touch "$source/.complete"
fi
files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(find "$source" -type f ! -name .complete -print0 | sort -z)
bytes=$(du -cb "${files[@]}" | tail -1 | cut -f1)

# The job: the source imported once per run (its navigation files and stream heads digested).
"$tamber" import "$source" -o "$work/job.tamber" >/dev/null

# One line per command: wall seconds, user + system seconds, peak resident KiB.
measure() { /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>&1; awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$work/time.txt"; }
results="$work/results.txt"
: >"$results"
# Every command starts alike: the previous output removed and flushed, the sources read again (hot).
prepare() { rm -f "$work/cat.out" "$work/image.iso"; sync; cat "${files[@]}" >/dev/null; sleep 1; }
declare -A wall cpu rss
run_one() {
  prepare
  case "$1" in
    plain) read -r wall[plain] cpu[plain] rss[plain] < <(measure sh -c "cat \"\$@\" >'$work/cat.out'" sh "${files[@]}") ;;
    cat) read -r wall[cat] cpu[cat] rss[cat] < <(measure sh -c "cat \"\$@\" >'$work/cat.out' && sync --data '$work/cat.out'" sh "${files[@]}") ;;
    extract) read -r wall[extract] cpu[extract] rss[extract] < <(measure "$tamber" extract "$source" -o "$work/image.iso")
             [ -s "$work/image.iso" ] || { echo "run-image-output: no image extracted" >&2; exit 1; } ;;
    export) read -r wall[export] cpu[export] rss[export] < <(measure "$tamber" export "$work/job.tamber" -o "$work/image.iso")
            [ -s "$work/image.iso" ] || { echo "run-image-output: no image exported" >&2; exit 1; } ;;
  esac
}
commands=(plain cat extract export)
for round in $(seq 1 "$rounds"); do
  # Each round starts with another command, so that no command always follows the same one.
  for i in 0 1 2 3; do run_one "${commands[$(( (i + round - 1) % 4 ))]}"; done
  prepare
  echo "round $round: cat ${wall[plain]}s (cpu ${cpu[plain]}s), cat+sync ${wall[cat]}s (cpu ${cpu[cat]}s)," \
       "tamber extract ${wall[extract]}s (cpu ${cpu[extract]}s, peak ${rss[extract]} KiB)," \
       "tamber export ${wall[export]}s (cpu ${cpu[export]}s, peak ${rss[export]} KiB)"
  echo "${wall[cat]} ${cpu[cat]} ${wall[extract]} ${cpu[extract]} ${rss[extract]} ${wall[plain]} ${cpu[plain]}" \
       "${wall[export]} ${cpu[export]} ${rss[export]}" >>"$results"
done
awk -v b="$bytes" '
  { wc[NR] = $1; cc[NR] = $2; we[NR] = $3; ce[NR] = $4; if ($5 > m) m = $5; wp[NR] = $6; cp[NR] = $7
    wx[NR] = $8; cx[NR] = $9; if ($10 > mx) mx = $10 }
  function best(a,   i, x) { x = a[1]; for (i = 2; i <= NR; i++) if (a[i] < x) x = a[i]; return x }
  function median(a,   i, j, t, n, s) { n = NR; for (i = 1; i <= n; i++) s[i] = a[i];
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
    return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2 }
  END {
    printf "source: %.2f GiB, %d rounds\n", b / 1073741824, NR
    printf "wall, best:   cat+sync %.2f s (%.0f MB/s), tamber extract %.2f s (%.0f MB/s), ratio %.3f (goal <= 1.10)\n",
           best(wc), b / best(wc) / 1e6, best(we), b / best(we) / 1e6, best(we) / best(wc)
    printf "wall, best:   cat+sync %.2f s, tamber export %.2f s (%.0f MB/s), ratio %.3f (goal <= 1.10)\n",
           best(wc), best(wx), b / best(wx) / 1e6, best(wx) / best(wc)
    printf "wall, median: cat+sync %.2f s, tamber extract %.2f s (ratio %.3f), tamber export %.2f s (ratio %.3f)\n",
           median(wc), median(we), median(we) / median(wc), median(wx), median(wx) / median(wc)
    printf "cpu, median:  cat+sync %.2f s, tamber extract %.2f s (ratio %.3f), tamber export %.2f s (ratio %.3f)\n",
           median(cc), median(ce), median(ce) / median(cc), median(cx), median(cx) / median(cc)
    printf "plain cat, median: wall %.2f s (extract/cat %.3f, export/cat %.3f), cpu %.2f s\n",
           median(wp), median(we) / median(wp), median(wx) / median(wp), median(cp)
    printf "peak memory: tamber extract %.1f MiB, tamber export %.1f MiB (goal < 64 MiB)\n", m / 1024, mx / 1024
  }' "$results"
