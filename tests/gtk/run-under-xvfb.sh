#!/usr/bin/env bash
# Runs a test program of the real back end on a private X server and D-Bus
# session, with a temporary HOME so that nothing of the user's is touched.
# Each test gets its own server (tests run in parallel), so the display
# number comes from Xvfb itself. ORVESSA_DESKTOP names a desktop to run
# under (tests/gtk/desktop.sh); none is the bare server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prog="$1"; shift
tmp=$(mktemp -d)
# shellcheck source=tests/gtk/desktop.sh
. "$here/desktop.sh"
cleanup() {
    desktop_stop
    # A window manager's last writes into the home may still be landing.
    local _
    for _ in 1 2 3 4 5; do rm -rf "$tmp" 2>/dev/null && break; sleep 0.2; done
    return 0
}
trap cleanup EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
       XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1
# GTK and WebKit keep process-lifetime allocations that LeakSanitizer would report.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# Listing the tests needs no desktop.
case " $* " in *" --gtest_list_tests "*) ORVESSA_DESKTOP=bare ;; esac
desktop_start "$tmp" "$(dirname "$prog")/orvessa_xprobe"
dbus-run-session -- "$prog" "$@"
