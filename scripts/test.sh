#!/usr/bin/env bash
# Builds the client twice (plain, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds; then the tests of the download worker,
# its thread base and its events once more under ThreadSanitizer; then each
# fuzz target for a short while.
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
  # The headless tests all at once; the real web engine and X server tests
  # (each with its own Xvfb and web processes) a few at a time, so that a
  # busy machine does not starve their page loads.
  # Window managers and compositors answer on their own time: a real-desktop
  # test that fails once is run once more (its failure stays in the log), and
  # fails the run only when it fails again.
  ( cd "$dir" && export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 &&
      ctest --output-on-failure -j"$jobs" -LE 'gtk|e2e' &&
      ctest --output-on-failure -j4 -L 'gtk|e2e' --repeat until-pass:2 )
done

tsan=build/tsan
cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=Debug -DORVESSA_SANITIZE_THREAD=ON -DORVESSA_BUILD_GTK=OFF >/dev/null
cmake --build "$tsan" -j"$jobs" --target orvessa_tests
( cd "$tsan" && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --output-on-failure -j"$jobs" -R '^(CThreadBase|DownloadThreadTest|Events)' )

# The fuzz targets, a bounded run each (scripts/fuzz.sh; FUZZ_SECONDS sets the time per target).
./scripts/fuzz.sh
