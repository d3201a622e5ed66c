# Starts a private X display with the desktop named by ORVESSA_DESKTOP
# (sourced by run-under-xvfb.sh and the end-to-end runner):
#
#   bare       Xvfb alone: no window manager, no compositor
#   openbox    Xvfb + openbox: a window manager that does not composite
#   xfwm4      Xvfb + xfwm4 with its compositor
#   xcompmgr   Xvfb + openbox + xcompmgr: a separate compositing manager
#   weston     a headless Wayland compositor with XWayland (the client on X11)
#
# desktop_start DIR PROBE sets DISPLAY (PROBE: the orvessa_xprobe program);
# desktop_stop ends what it started, by id.
# Every wait is bounded.

DESKTOP_PIDS=()

desktop_wait() {
    local tries=$1; shift
    local _
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# The window manager has announced itself on the root window.
desktop_wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# A compositing manager holds the screen's _NET_WM_CM_S0 selection
# (orvessa_xprobe, built beside the tests: xprop cannot ask for a selection).
desktop_composited() { "$DESKTOP_PROBE" composited; }

desktop_xvfb() {
    local dir=$1
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -screen 0 "${ORVESSA_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    exec 3>&-
    desktop_wait 200 test -s "$dir/display" || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$dir/display")"
}

desktop_openbox() {
    local dir=$1
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    desktop_wait 200 desktop_wm_up || { echo "openbox did not start" >&2; cat "$dir/openbox.log" >&2; return 1; }
}

desktop_start() {
    local dir=$1
    DESKTOP_PROBE=$2
    unset WAYLAND_DISPLAY
    case "${ORVESSA_DESKTOP:-bare}" in
    bare) desktop_xvfb "$dir" ;;
    openbox) desktop_xvfb "$dir" && desktop_openbox "$dir" ;;
    xcompmgr)
        desktop_xvfb "$dir" && desktop_openbox "$dir" || return 1
        xcompmgr >"$dir/xcompmgr.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        desktop_wait 200 desktop_composited || {
            echo "xcompmgr did not start" >&2; cat "$dir/xcompmgr.log" >&2; return 1; }
        ;;
    xfwm4)
        desktop_xvfb "$dir" || return 1
        xfwm4 --compositor=on --sm-client-disable >"$dir/xfwm4.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        desktop_wait 300 desktop_wm_up || { echo "xfwm4 did not start" >&2; cat "$dir/xfwm4.log" >&2; return 1; }
        desktop_wait 200 desktop_composited || {
            echo "xfwm4 does not composite" >&2; cat "$dir/xfwm4.log" >&2; return 1; }
        ;;
    weston)
        mkdir -p "$XDG_RUNTIME_DIR"
        weston --backend=headless-backend.so --xwayland --width=1920 --height=1080 --idle-time=0 \
            --socket="orvessa-$$" >"$dir/weston.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        desktop_wait 300 grep -q 'xserver listening on display' "$dir/weston.log" || {
            echo "weston did not start" >&2; cat "$dir/weston.log" >&2; return 1; }
        export DISPLAY
        DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" | head -n1)
        # XWayland starts on the first X client; its window manager comes with it.
        desktop_wait 300 desktop_wm_up || { echo "XWayland did not start" >&2; cat "$dir/weston.log" >&2; return 1; }
        ;;
    *) echo "unknown desktop '$ORVESSA_DESKTOP'" >&2; return 1 ;;
    esac
}

desktop_stop() {
    local i
    # The last started first: the managers before their server.
    for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
        # A manager ended by the signal reports it; that is no failure of the test.
        if kill "${DESKTOP_PIDS[$i]}" 2>/dev/null; then wait "${DESKTOP_PIDS[$i]}" 2>/dev/null || true; fi
    done
    DESKTOP_PIDS=()
    return 0
}
