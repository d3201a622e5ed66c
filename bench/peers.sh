#!/usr/bin/env bash
# The client against the programs a player could use instead (WebKitGTK's
# MiniBrowser, surf, Chromium --app): start-up, memory, the switch to the
# game and idle CPU, under one Xvfb on the demo site's pages. Writes
# bench/results/peers.md and docs/bench-peers.png. Not part of the test run.
# Usage: bench/peers.sh [runs] [--quick] [peers.py options...]
#   default 10 runs; --quick: shorter waits; any other --option (with its
#   value) goes to peers.py: --only, --peers, --client NAME=BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=10
waits=(--game-seconds 30 --idle-seconds 20)
extra=()
while (($#)); do
  case "$1" in
    --quick) waits=(--game-seconds 10 --idle-seconds 5) ;;
    [0-9]*) runs=$1 ;;
    --only|--peers|--client|--wake-seconds|--settle-seconds)
      (($# >= 2)) || { echo "peers.sh: $1 needs a value" >&2; exit 2; }
      extra+=("$1" "$2"); shift ;;
    *) echo "usage: bench/peers.sh [runs] [--quick] [--only PARTS] [--peers PEERS] [--client NAME=BUILD_DIR]..." >&2; exit 2 ;;
  esac
  shift
done
bench/setup-peers.sh
# A release build of its own, on a port of its own (ORVESSA_PEERS_PORT), so a
# demo site someone runs on the default port does not get in the way.
port=${ORVESSA_PEERS_PORT:-18479}
build=build/peers
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_DEMO_PORT="$port" >/dev/null
cmake --build "$build" -j8 --target orvessa orvessa_bench_client orvessa_demo >/dev/null
if curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/"; then
  echo "peers.sh: something already answers on 127.0.0.1:$port; stop it first." >&2
  exit 1
fi
mkdir -p bench/results docs
# With --client (repeatable), those builds are compared instead and this one
# only serves the demo site: configure them for the same demo port.
exec python3 bench/peers.py --runs "$runs" "${waits[@]}" "${extra[@]}" --build "$(pwd)/$build" --port "$port" \
  --md bench/results/peers.md --png "$(pwd)/docs/bench-peers.png"
