#!/usr/bin/env bash
# Runs one end-to-end scenario: the real client on its own Xvfb, its own
# D-Bus session and a temporary HOME, against its own demo site.
#
#   run-scenario.sh SCENARIO ORVESSA ORVESSA_E2E ORVESSA_DEMO PORT [SHOTS_DIR]
#
# SHOTS_DIR (optional) receives the screenshots of the main states.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--inner" ]; then
    shift
    E2E_SOURCE=$(cd "$here/../.." && pwd)
    # shellcheck source=tests/e2e/lib.sh
    . "$here/lib.sh"
    # shellcheck source=tests/e2e/scenarios.sh
    . "$here/scenarios.sh"
    e2e_run "$@"
    exit $?
fi

[ $# -ge 5 ] || { echo "usage: $0 SCENARIO ORVESSA ORVESSA_E2E ORVESSA_DEMO PORT [SHOTS_DIR]" >&2; exit 2; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvessa-e2e.XXXXXX")
xvfb_pid=""
cleanup() {
    local status=$?
    # The site is the scenario's own; should the scenario die before stopping
    # it, it must not keep the port from the next one.
    if [ -s "$tmp/demo.pid" ]; then kill "$(cat "$tmp/demo.pid")" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    if [ "$status" -ne 0 ] && [ -z "${ORVESSA_E2E_KEEP:-}" ]; then
        # What a failed run leaves for the reader: the logs and the last screenshots.
        for f in "$tmp"/*.log; do [ -f "$f" ] && { echo "----- $(basename "$f")"; tail -n 40 "$f"; }; done >&2
    fi
    if [ -n "${ORVESSA_E2E_KEEP:-}" ]; then echo "kept $tmp" >&2; else rm -rf "$tmp"; fi
    exit "$status"
}
trap cleanup EXIT

export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
       XDG_CACHE_HOME="$tmp/home/.cache" XDG_STATE_HOME="$tmp/home/.local/state" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
unset WAYLAND_DISPLAY

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
export E2E_TMP="$tmp"
dbus-run-session -- bash "$0" --inner "$@"
