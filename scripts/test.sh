#!/usr/bin/env bash
# Builds the client twice (plain, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds, then each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
for kind in release asan; do
  dir="build/$kind"
  case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DORVESSA_SANITIZE=ON) ;;
  esac
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ( cd "$dir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      ctest --output-on-failure -j"$jobs" )
done
# The fuzz targets, a bounded run each (scripts/fuzz.sh; FUZZ_SECONDS sets the time per target).
./scripts/fuzz.sh
