#!/usr/bin/env bash
# Starts the real client many times on a machine kept busy, and checks that
# every start asks the site for its page within a bound.
#
#   start-stress.sh ORVESSA ORVESSA_DEMO PORT [LOAD_FACTOR...]
#
# For each load factor F (default "1 2"): F busy loops per core and a disk
# writer run while 100 starts (50 with a game address, 50 without) are made,
# a few at a time, each from a fresh copy of the program, with its own home,
# X server and D-Bus session, against one demo site. A game start must request
# its own game page, a plain start the login page, within START_LIMIT seconds.
# Prints the slowest start of each round, and how many starts had a page
# asked for again by the view's last resort (see framework/web/LoadWatch.h).
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 ORVESSA ORVESSA_DEMO PORT [LOAD_FACTOR...]" >&2; exit 2; }
program=$1 demo=$2 port=$3
shift 3
if [ $# -gt 0 ]; then factors=("$@"); else factors=(1 2); fi
starts=${STRESS_STARTS:-100} batch=${STRESS_BATCH:-5} limit=${START_LIMIT:-5}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvessa-stress.XXXXXX")
demo_pid="" load_pids=()
stop_load() {
    local p
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${load_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    load_pids=()
    rm -f "$tmp/disk.bin"
}
cleanup() {
    local status=$? dir
    # Starts still running when the script is stopped go with it.
    for dir in "$tmp"/s*; do
        [ -d "$dir" ] || continue
        kill "$(cat "$dir/xvfb.pid" 2>/dev/null)" 2>/dev/null || true # its client then ends too
        finish "${dir##*/s}"
    done
    stop_load
    if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
    if [ "$status" -ne 0 ]; then for f in "$tmp"/fail-*.log; do [ -f "$f" ] && { echo "----- $f"; tail -n 20 "$f"; }; done >&2; fi
    rm -rf "$tmp"
    exit "$status"
}
trap cleanup EXIT
trap "exit 143" TERM INT HUP

now_ms() { date +%s%3N; }
count() { grep -cE -- "$1" "$tmp/demo.log" 2>/dev/null || true; }

# The site, on the build's one port (waits out another run still on it).
for _ in $(seq 600); do curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/" || break; sleep 0.1; done
"$demo" --port "$port" > "$tmp/demo.log" 2>&1 &
demo_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$tmp/demo.log" && break; sleep 0.1; done
grep -q "listening on" "$tmp/demo.log" || { echo "demo site does not start" >&2; exit 1; }

start_load() {
    local i n=$(($1 * $(nproc)))
    for ((i = 0; i < n; i++)); do ( while :; do :; done ) & load_pids+=($!); done
    # A disk writer: 64 MiB written and synced again and again.
    ( while :; do dd if=/dev/zero of="$tmp/disk.bin" bs=1M count=64 conv=fsync status=none; done ) & load_pids+=($!)
}

# launch ID [ADDRESS]: one start in its own home, X server and D-Bus session.
launch() {
    local id=$1 address=${2:-} dir="$tmp/s$1"
    mkdir -p "$dir/home" "$dir/run" "$dir/bin"
    chmod 700 "$dir/home" "$dir/run"
    cp "$program" "$dir/bin/orvessa"
    (
        export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
               XDG_CACHE_HOME="$dir/home/.cache" XDG_STATE_HOME="$dir/home/.local/state" XDG_RUNTIME_DIR="$dir/run"
        export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1
        unset WAYLAND_DISPLAY
        exec 3>"$dir/display"
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset > /dev/null 2>&1 &
        echo $! > "$dir/xvfb.pid"
        exec 3>&-
        for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
        export DISPLAY=":$(head -n1 "$dir/display")"
        now_ms > "$dir/t0"
        # The client runs as the session's child; its exit status is kept.
        dbus-run-session -- bash -c 'echo $$ > "$1/shell.pid"; shift; "$@"; echo $? > "'"$dir"'/status"' _ "$dir" \
            "$dir/bin/orvessa" ${address:+"$address"} > "$dir/client.log" 2>&1
    ) &
    echo $! > "$dir/launcher.pid"
}

# finish ID: stops that start's client and X server by their ids.
finish() {
    local dir="$tmp/s$1" shell client
    shell=$(cat "$dir/shell.pid" 2>/dev/null || true)
    if [ -n "$shell" ]; then
        for client in $(pgrep -P "$shell" 2>/dev/null || true); do kill "$client" 2>/dev/null || true; done
    fi
    wait "$(cat "$dir/launcher.pid")" 2>/dev/null || true
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
}

slowest_all=0
round=0
for factor in "${factors[@]}"; do
    round=$((round + 1))
    start_load "$factor"
    slowest=0 slowest_what="" asked_again=0
    for ((first = 0; first < starts; first += batch)); do
        ids=()
        kind=game
        [ $((first / batch % 2)) -eq 1 ] && kind=login
        logins_before=$(count ' /login/ 200')
        for ((i = first; i < first + batch && i < starts; i++)); do
            id="$round-$i"
            ids+=("$id")
            if [ "$kind" = game ]; then launch "$id" "http://127.0.0.1:$port/user/play/?acc=stress$round$i&server=S1"
            else launch "$id"; fi
        done
        # Wait for every start's request (bounded); a plain start is known
        # by the count of login page requests, as a batch runs only one kind.
        pending=("${ids[@]}")
        deadline=$(( $(now_ms) + (limit + 25) * 1000 ))
        seen_logins=0
        while [ ${#pending[@]} -gt 0 ] && [ "$(now_ms)" -lt "$deadline" ]; do
            left=()
            for id in "${pending[@]}"; do
                dir="$tmp/s$id"
                [ -s "$dir/t0" ] || { left+=("$id"); continue; }
                got=""
                if [ "$kind" = game ]; then
                    n=${id#*-}
                    [ "$(count "GET /user/play/ 200 \\(acc=stress$round$n[,)]")" -gt 0 ] && got=1
                elif [ $(( $(count ' /login/ 200') - logins_before )) -gt "$seen_logins" ]; then
                    seen_logins=$((seen_logins + 1))
                    got=1
                fi
                if [ -n "$got" ]; then
                    echo $(( $(now_ms) - $(cat "$dir/t0") )) > "$dir/delay"
                else
                    left+=("$id")
                fi
            done
            pending=("${left[@]}")
            [ ${#pending[@]} -gt 0 ] && sleep 0.05
        done
        for id in "${ids[@]}"; do finish "$id"; done
        for id in "${ids[@]}"; do
            dir="$tmp/s$id"
            if [ ! -s "$dir/delay" ]; then
                cp "$dir/client.log" "$tmp/fail-$id.log" 2>/dev/null || true
                echo "FAIL: start $id ($kind) requested nothing within $((limit + 25)) s" \
                     "(client status: $(cat "$dir/status" 2>/dev/null || echo none))" >&2
                exit 1
            fi
            delay=$(cat "$dir/delay")
            if [ "$delay" -gt "$slowest" ]; then slowest=$delay slowest_what="$id ($kind)"; fi
            if [ "$delay" -gt $((limit * 1000)) ]; then
                cp "$dir/client.log" "$tmp/fail-$id.log" 2>/dev/null || true
                echo "FAIL: start $id ($kind) requested its page after $delay ms (limit $limit s)" >&2
                exit 1
            fi
            # The view's last resort had to ask the engine again.
            grep -q "did not load within" "$dir/client.log" && asked_again=$((asked_again + 1))
            rm -rf "$dir"
        done
    done
    stop_load
    echo "round $round: $starts starts under $factor busy loop(s) per core and a disk writer; slowest start $slowest ms: $slowest_what; pages asked for again: $asked_again"
    [ "$slowest" -gt "$slowest_all" ] && slowest_all=$slowest
done
echo "slowest start of all: $slowest_all ms"
