#!/usr/bin/env bash
# Burning throughput and memory: `tamber burn` of a saved job onto a libburn stdio: pseudo-drive (a new
# file on the same disk), for two source sizes, so that flat memory shows as the same peak for both.
# Each size runs once without verification (the rate of writing alone) and once with it (writing, then
# reading every sector back for the SHA-1). Goal: at least 36 MB/s written (a 6x BD writer with
# margin), peak memory the same for both sizes. Wall time and peak resident memory from /usr/bin/time.
# usage: bench/run-burn.sh [sizes in GiB (default "1 3")] [work folder (default /tmp/tamber-bench-burn)]
# build tree: $BUILD_DIR (default build, configured as Release)
set -euo pipefail
cd "$(dirname "$0")/.."
sizes="${1:-1 3}"
work="${2:-/tmp/tamber-bench-burn}"
build="${BUILD_DIR:-build}"
log="$(mktemp)"
trap 'rm -f "$log" "$work/medium.bin" "$work/time.txt" "$work/job.tamber"' EXIT
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release && \
       cmake --build "$build" --target tamber --parallel 2; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-burn: building tamber failed" >&2
  exit 1
fi
tamber="$build/TMJ/CLI/tamber"
mkdir -p "$work"

# wall seconds and peak resident KiB of one command.
measure() { /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }; cat "$work/time.txt"; }
for size_gib in $sizes; do
  # The source: the navigation files of the disc-multi fixture and four stream files of random bytes,
  # size_gib in all; made once and kept for later runs.
  source="$work/source-${size_gib}g"
  if [ ! -f "$source/.complete" ]; then
    rm -rf "$source"
    mkdir -p "$source/BDMV/STREAM"
    cp -r tests/data/disc-multi/BDMV/index.bdmv tests/data/disc-multi/BDMV/MovieObject.bdmv \
          tests/data/disc-multi/BDMV/PLAYLIST tests/data/disc-multi/BDMV/CLIPINF "$source/BDMV/"
    # Whole aligned units (6144 bytes) of 192-byte source packets.
    for i in 0 1 2 3; do head -c $((size_gib * 268435456 / 6144 * 6144)) /dev/urandom >"$source/BDMV/STREAM/$(printf %05d "$i").m2ts"; done
    touch "$source/.complete"
  fi
  "$tamber" import "$source" -o "$work/job.tamber" >/dev/null
  for verify in no yes; do
    rm -f "$work/medium.bin"; sync
    flags=(--yes); [ "$verify" = no ] && flags+=(--no-verify)
    read -r wall rss < <(measure "$tamber" burn "$work/job.tamber" --drive "stdio:$work/medium.bin" "${flags[@]}")
    bytes=$(stat -c %s "$work/medium.bin")
    awk -v s="$size_gib" -v v="$verify" -v b="$bytes" -v w="$wall" -v m="$rss" 'BEGIN {
      printf "%s GiB source, verify %-3s: %.2f GB burned in %.1f s = %.0f MB/s%s, peak memory %.1f MiB\n",
             s, v, b / 1e9, w, b / w / 1e6, v == "yes" ? " (written and read back)" : "", m / 1024 }'
  done
done
