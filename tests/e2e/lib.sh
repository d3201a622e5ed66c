# Helpers of the end-to-end scenarios (sourced inside the private D-Bus
# session by run-scenario.sh). Every wait is bounded; every process started
# here is stopped by its own id.

E2E_CLIENT_PID=""
E2E_DEMO_PID=""
E2E_STEP=""

e2e_log() { echo "[$(date +%T.%3N)] $*"; }

e2e_fail() {
    echo "FAIL${E2E_STEP:+ ($E2E_STEP)}: $*" >&2
    e2e_shot "failure" 2>/dev/null || true
    list_windows >&2 || true
    [ -n "${E2E_SHOTS:-}" ] && cp "$E2E_TMP/failure.png" "$E2E_SHOTS/e2e-failure-$E2E_SCENARIO.png" 2>/dev/null
    exit 1
}

e2e_step() { E2E_STEP="$*"; e2e_log "step: $*"; }

# wait_until SECONDS COMMAND...: polls COMMAND every 0.1 s.
wait_until() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    while ! "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

e2e_stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    kill "$pid" 2>/dev/null || true
    wait_until 5 e2e_gone "$pid" || kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

e2e_cleanup() {
    set +e
    e2e_stop "$E2E_CLIENT_PID"
    e2e_stop "$E2E_DEMO_PID"
}

# ---- the demo site ----

port_free() { ! curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$E2E_PORT/"; }

demo_listening() { grep -q "listening on" "$E2E_TMP/demo.log" 2>/dev/null; }

# start_demo [OPTIONS...]: the client's build knows only the one port, so a
# site of another run still on it is waited out.
start_demo() {
    local attempt
    for attempt in 1 2 3 4 5; do
        wait_until 60 port_free || e2e_fail "port $E2E_PORT stays busy"
        : > "$E2E_TMP/demo.log"
        "$E2E_DEMO" --port "$E2E_PORT" "$@" >> "$E2E_TMP/demo.log" 2>&1 &
        E2E_DEMO_PID=$!
        echo "$E2E_DEMO_PID" > "$E2E_TMP/demo.pid"
        wait_until 10 demo_settled
        if demo_listening; then
            e2e_log "demo site up (pid $E2E_DEMO_PID) $*"
            return 0
        fi
        # Lost the port to someone else between the check and the bind.
        e2e_stop "$E2E_DEMO_PID"
        E2E_DEMO_PID=""
    done
    e2e_fail "demo site does not start"
}

demo_settled() { demo_listening || ! kill -0 "$E2E_DEMO_PID" 2>/dev/null; }

# Number of lines of the site's log matching an extended regular expression.
log_count() { grep -cE -- "$1" "$E2E_TMP/demo.log" 2>/dev/null || true; }

log_has_at_least() { [ "$(log_count "$1")" -ge "$2" ]; }

# wait_log SECONDS REGEX [COUNT]
wait_log() {
    wait_until "$1" log_has_at_least "$2" "${3:-1}" || e2e_fail "no site log line /$2/ (x${3:-1}) within $1 s"
}

# ---- the client ----

# start_client PROGRAM NAME [ARGS...]: runs a copy called NAME (the client
# moves its own executable away on start).
start_client() {
    local program=$1 name=$2; shift 2
    mkdir -p "$E2E_TMP/bin"
    cp "$program" "$E2E_TMP/bin/$name"
    "$E2E_TMP/bin/$name" "$@" > "$E2E_TMP/client.log" 2>&1 &
    E2E_CLIENT_PID=$!
    e2e_log "client $name started (pid $E2E_CLIENT_PID)"
}

client_running() { kill -0 "$E2E_CLIENT_PID" 2>/dev/null; }

# wait_client_exit SECONDS: sets E2E_CLIENT_STATUS.
wait_client_exit() {
    wait_until "$1" e2e_gone "$E2E_CLIENT_PID" || e2e_fail "client still running after $1 s"
    E2E_CLIENT_STATUS=0
    wait "$E2E_CLIENT_PID" || E2E_CLIENT_STATUS=$?
    E2E_CLIENT_PID=""
}

# ---- windows ----

# The id of a visible window of exactly this position and size (any when X or
# Y is "-"); prints nothing when there is none.
find_window() {
    local want_x=$1 want_y=$2 want_w=$3 want_h=$4 id
    [ -n "${E2E_ROOT:-}" ] || E2E_ROOT=$(printf '%d' "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')")
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        [ "$id" = "$E2E_ROOT" ] && continue
        local X="" Y="" WIDTH="" HEIGHT=""
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
        [ "$WIDTH" = "$want_w" ] && [ "$HEIGHT" = "$want_h" ] || continue
        [ "$want_x" = "-" ] || [ "$X" = "$want_x" ] || continue
        [ "$want_y" = "-" ] || [ "$Y" = "$want_y" ] || continue
        echo "$id"
        return 0
    done
    return 1
}

window_shown() { find_window "$@" > /dev/null; }
window_absent() { ! find_window "$@" > /dev/null; }

wait_window() {
    local limit=$1; shift
    wait_until "$limit" window_shown "$@" || e2e_fail "no window $* within $limit s"
    find_window "$@"
}

list_windows() {
    local id
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        echo "window $id '$(xdotool getwindowname "$id" 2>/dev/null)' $(xdotool getwindowgeometry "$id" 2>/dev/null | tr '\n' ' ')"
    done
}

find_window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
window_named_shown() { [ -n "$(find_window_named "$1")" ]; }

click() { xdotool mousemove --sync "$1" "$2" click 1; }

# ---- pixels ----

e2e_shot() { import -window root "$E2E_TMP/$1.png"; }

# keep_shot NAME DOCNAME: half-size copy for the documentation.
keep_shot() {
    [ -n "${E2E_SHOTS:-}" ] || return 0
    mkdir -p "$E2E_SHOTS"
    convert "$E2E_TMP/$1.png" -resize 50% "$E2E_SHOTS/e2e-$2.png"
}

# pixel SHOT X Y -> "R G B" (0..255)
pixel() {
    convert "$E2E_TMP/$1.png" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# Gold-like: clearly lit, red above blue.
is_gold() {
    local r g b
    read -r r g b <<< "$(pixel "$1" "$2" "$3")"
    [ "$r" -ge 120 ] && [ "$g" -ge 80 ] && [ "$r" -gt $((b + 40)) ]
}

is_black() {
    local r g b
    read -r r g b <<< "$(pixel "$1" "$2" "$3")"
    [ $((r + g + b)) -le 24 ]
}

# Number of differing pixels of a region WxH+X+Y between two screenshots.
region_diff() {
    local a=$1 b=$2 geometry=$3
    compare -metric AE -fuzz 2% "$E2E_TMP/$a.png[$geometry]" "$E2E_TMP/$b.png[$geometry]" null: 2>&1 >/dev/null | cut -d' ' -f1 | cut -d. -f1
}

# Normalised distance (0..1, as an integer per mille) of a region WxH+X+Y
# of a screenshot to an image file of that size.
image_distance() {
    local d
    d=$(compare -metric RMSE "$E2E_TMP/$1.png[$2]" "$3" null: 2>&1 >/dev/null | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    awk -v d="$d" 'BEGIN { printf "%d", d * 1000 }'
}

# Mean brightness (0..255) of a region WxH+X+Y.
region_mean() {
    convert "$E2E_TMP/$1.png" -crop "$2" +repage -colorspace Gray -format "%[fx:int(255*mean)]" info:
}

e2e_run() {
    E2E_SCENARIO=$1 E2E_ORVESSA=$2 E2E_ORVESSA_E2E=$3 E2E_DEMO=$4 E2E_PORT=$5 E2E_SHOTS=${6:-}
    trap e2e_cleanup EXIT
    local started=$SECONDS
    "scenario_$E2E_SCENARIO"
    e2e_log "PASS $E2E_SCENARIO in $((SECONDS - started)) s"
}
