#!/usr/bin/env bash
# Frame rate of the demo site's game scenes (WebGL and canvas 2D, thousands of
# moving sprites) in the client and in WebKitGTK's MiniBrowser, interleaved
# under one Xvfb with the engine's default compositing, and each program's UI
# process CPU. Not part of the test run. See bench/README.md.
# Usage: bench/framerate.sh [--client NAME=BUILD_DIR]... [framerate.py options]
#   With no --client, builds this tree in build/framerate and measures it.
set -euo pipefail
cd "$(dirname "$0")/.."
clients=()
rest=()
while (($#)); do
  case "$1" in
    --client) clients+=("$2"); shift 2 ;;
    --client=*) clients+=("${1#--client=}"); shift ;;
    *) rest+=("$1"); shift ;;
  esac
done
bench/setup-peers.sh
port=${ORVESSA_FRAMERATE_PORT:-18481}
if ((${#clients[@]})); then
  # The site must be built for the clients' port: their login page is baked in.
  port=$(sed -n 's/^ORVESSA_DEMO_PORT:[A-Z]*=//p' "${clients[0]#*=}/CMakeCache.txt")
fi
build=build/framerate
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_DEMO_PORT="$port" >/dev/null
targets=(orvessa_demo)
((${#clients[@]})) || targets+=(orvessa_bench_client)
cmake --build "$build" -j"${ORVESSA_BUILD_JOBS:-8}" --target "${targets[@]}" >/dev/null
((${#clients[@]})) || clients=("client=$(pwd)/$build")
if curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/"; then
  echo "framerate.sh: something already answers on 127.0.0.1:$port; stop it first." >&2
  exit 1
fi
args=()
for c in "${clients[@]}"; do
  name=${c%%=*} dir=${c#*=}
  args+=(--client "$name=$(cd "$dir" && pwd)")
done
mkdir -p bench/results
exec python3 bench/framerate.py "${args[@]}" --site "$(pwd)/$build" --md bench/results/framerate.md "${rest[@]+"${rest[@]}"}"
