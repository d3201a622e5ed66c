#!/usr/bin/env bash
# Runs a test program of the real back end on a private X server and D-Bus
# session, with a temporary HOME so that nothing of the user's is touched.
# Each test gets its own server (tests run in parallel), so the display
# number comes from Xvfb itself.
set -euo pipefail
prog="$1"; shift
tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
       XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1
# GTK and WebKit keep process-lifetime allocations that LeakSanitizer would report.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 "${ORVESSA_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
dbus-run-session -- "$prog" "$@"
