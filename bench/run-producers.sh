#!/usr/bin/env bash
# Builds the producer chain benchmark (Release) and runs it on a generated 1 GiB file (hot cache).
# usage: bench/run-producers.sh [file [size-in-MiB]]    build tree: $BUILD_DIR (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target producer_chain --parallel 2 >/dev/null
"$build/bench/producer_chain" "$@"
