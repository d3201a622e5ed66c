#!/usr/bin/env bash
# Download throughput of the worker as a share of the curl command line's,
# on a 200 MiB file from a loopback server. Not part of the test run.
# Usage: bench/download.sh [MiB] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target orvessa_bench_download >/dev/null
exec build/release/bench/orvessa_bench_download "${1:-200}" "${2:-5}"
