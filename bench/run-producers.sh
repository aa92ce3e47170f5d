#!/usr/bin/env bash
# Builds the producer chain benchmark (Release) and runs it on a generated 1 GiB file (hot cache).
# usage: bench/run-producers.sh [file [size-in-MiB]]    build tree: $BUILD_DIR (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release && \
       cmake --build "$build" --target producer_chain --parallel 2; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-producers: building the benchmark failed" >&2
  exit 1
fi
"$build/bench/producer_chain" "$@"
