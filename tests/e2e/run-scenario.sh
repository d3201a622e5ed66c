#!/usr/bin/env bash
# Runs one end-to-end scenario: the real client on its own Xvfb (under the
# desktop ORVESSA_DESKTOP names, if any), its own D-Bus session and a
# temporary HOME, against its own demo site.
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
# shellcheck source=tests/gtk/desktop.sh
. "$here/../gtk/desktop.sh"
cleanup() {
    local status=$?
    # The site is the scenario's own; should the scenario die before stopping
    # it, it must not keep the port from the next one.
    if [ -s "$tmp/demo.pid" ]; then kill "$(cat "$tmp/demo.pid")" 2>/dev/null || true; fi
    desktop_stop
    if [ "$status" -ne 0 ] && [ -z "${ORVESSA_E2E_KEEP:-}" ]; then
        # What a failed run leaves for the reader: the logs and the last screenshots.
        for f in "$tmp"/*.log; do [ -f "$f" ] && { echo "----- $(basename "$f")"; tail -n 40 "$f"; }; done >&2
    fi
    if [ -n "${ORVESSA_E2E_KEEP:-}" ]; then echo "kept $tmp" >&2; else for _ in 1 2 3 4 5; do rm -rf "$tmp" 2>/dev/null && break; sleep 0.2; done; fi
    exit "$status"
}
trap cleanup EXIT

export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
       XDG_CACHE_HOME="$tmp/home/.cache" XDG_STATE_HOME="$tmp/home/.local/state" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1
# ORVESSA_E2E_COMPOSITING=default runs the engine as players do; the other
# runs turn its compositing off, which costs the shared machine less.
if [ "${ORVESSA_E2E_COMPOSITING:-off}" = default ]; then
    unset WEBKIT_DISABLE_COMPOSITING_MODE
else
    export WEBKIT_DISABLE_COMPOSITING_MODE=1
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
unset WAYLAND_DISPLAY

# ORVESSA_DESKTOP: the desktop to run under (tests/gtk/desktop.sh); none is the bare X server.
desktop_start "$tmp" "$(dirname "$2")/tests/orvessa_xprobe"
export E2E_TMP="$tmp"
dbus-run-session -- bash "$0" --inner "$@"
