#!/usr/bin/env bash
# Builds the client and runs it against the bundled demo game site.
#
#   ./scripts/run.sh [client arguments...]
#
# The site listens on 127.0.0.1 at the build's ORVESSA_DEMO_PORT while the
# client runs, and stops when the client exits. Options for the site go in
# ORVESSA_DEMO_OPTIONS, for example "--update-version 1.0.0.2" to announce a
# newer version, or "--tamper" to serve a package whose signature fails.
#
# The client moves its own executable on start, so it runs from a fresh copy
# in build/run, never from the build tree. HOME and the XDG folders point at
# build/demo-home: the player's own settings and desktop are never touched,
# and the demo's settings persist from one run to the next.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/setup.sh
build="$root/build/release"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvessa orvessa_demo

port=$(sed -n 's/^ORVESSA_DEMO_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
port=${port:-18473}
site="$build/demo/orvessa-demo"
run="$root/build/run"
home="$root/build/demo-home"
mkdir -p "$run" "$home"
chmod 700 "$home"

if curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/"; then
  echo "run.sh: something already answers on 127.0.0.1:$port; stop it first." >&2
  exit 1
fi

read -r -a site_options <<< "${ORVESSA_DEMO_OPTIONS:-}"
"$site" --port "$port" "${site_options[@]}" > "$run/demo-site.log" 2>&1 &
site_pid=$!
stop_site() {
  kill "$site_pid" 2>/dev/null || true
  wait "$site_pid" 2>/dev/null || true
}
trap stop_site EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for _ in $(seq 50); do
  curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/login/" && break
  if ! kill -0 "$site_pid" 2>/dev/null; then
    cat "$run/demo-site.log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "Demo site on http://127.0.0.1:$port/ (log: build/run/demo-site.log)"

cp "$build/orvessa" "$run/orvessa"
status=0
HOME="$home" \
XDG_CONFIG_HOME="$home/.config" \
XDG_DATA_HOME="$home/.local/share" \
XDG_CACHE_HOME="$home/.cache" \
XDG_STATE_HOME="$home/.local/state" \
  "$run/orvessa" "$@" || status=$?
exit "$status"
