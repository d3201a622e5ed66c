#!/usr/bin/env bash
# What the vip button's flash costs the client: the end-to-end set-up (the
# client with the vip skin on its own Xvfb and demo site, the game window
# maximised, its page loaded), then the CPU time per second of the client's
# own process (not its web processes) and of the X server: over 8 s of the
# game page alone, before the page's first message, and over 20 s once the
# button flashes. Given a second build tree, that build's client is measured
# right after this one's in every round.
#
#   bench/flash-cpu.sh [ROUNDS] [OTHER_BUILD_TREE]
#
# ROUNDS defaults to 5; a build tree is a build/release of the client
# configured with the same demo port (targets orvessa, orvessa_e2e,
# orvessa_demo, orvessa_xprobe). BUILD overrides this tree's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
other=${2:-}
build=${BUILD:-$here/build/release}

# Run inside the end-to-end harness, after its helpers are loaded.
scenario_flash_cpu() {
    # CPU time (ms) of a process so far.
    cpu_ms() { awk -v t="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / t) }' "/proc/$1/stat"; }
    # The X server of this run: the one writing this run's log.
    local xpid="" fd
    for fd in /proc/[0-9]*/fd/1; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$E2E_TMP/xvfb.log" ] && { xpid=${fd#/proc/}; xpid=${xpid%%/*}; break; }
    done
    [ -n "$xpid" ] || e2e_fail "no X server found"
    start_demo
    start_account_client
    wait_game 30
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    # Before the page's first message (it comes 20 s after the page loaded): the game alone.
    local c0 x0 c1 x1
    c0=$(cpu_ms "$E2E_CLIENT_PID") x0=$(cpu_ms "$xpid")
    sleep 8
    c1=$(cpu_ms "$E2E_CLIENT_PID") x1=$(cpu_ms "$xpid")
    [ "$(vip_faces)" -eq 1 ] || e2e_fail "the flash began while the game alone was measured"
    echo "STILL_MS_PER_S $(( (c1 - c0) / 8 )) $(( (x1 - x0) / 8 ))"
    wait_until 45 vip_flashing || e2e_fail "vip button does not flash"
    c0=$(cpu_ms "$E2E_CLIENT_PID") x0=$(cpu_ms "$xpid")
    sleep 20
    c1=$(cpu_ms "$E2E_CLIENT_PID") x1=$(cpu_ms "$xpid")
    vip_flashing || e2e_fail "the flash stopped while measured"
    echo "FLASH_MS_PER_S $(( (c1 - c0) / 20 )) $(( (x1 - x0) / 20 ))"
}
export -f scenario_flash_cpu

port=$(sed -n 's/^ORVESSA_DEMO_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
measure() { # tree label
    local load out still flash
    load=$(cut -d' ' -f1 /proc/loadavg)
    out=$("$here/tests/e2e/run-scenario.sh" flash_cpu "$1/orvessa" "$1/tests/e2e/orvessa_e2e" \
        "$1/demo/orvessa-demo" "$port" 2>&1 || true)
    still=$(sed -n 's/.*STILL_MS_PER_S \([0-9]* [0-9]*\).*/\1/p' <<< "$out")
    flash=$(sed -n 's/.*FLASH_MS_PER_S \([0-9]* [0-9]*\).*/\1/p' <<< "$out")
    if [ -z "$still" ] || [ -z "$flash" ]; then echo "$2|failed|$load"; return; fi
    # label|client flashing|X flashing|client still|X still|load
    echo "$2|${flash% *}|${flash#* }|${still% *}|${still#* }|$load"
}

results=()
for ((i = 1; i <= rounds; i++)); do
    results+=("$(measure "$build" this)")
    echo "${results[-1]}"
    if [ -n "$other" ]; then
        results+=("$(measure "$other" other)")
        echo "${results[-1]}"
    fi
done

echo
echo "CPU ms per second, median of $rounds rounds: client flashing / client before the flash, X server the same:"
printf '%s\n' "${results[@]}" | grep -v failed | awk -F'|' '
    function median(list,   n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
        return a[int((n + 1) / 2)]
    }
    { cf[$1] = cf[$1] " " $2; xf[$1] = xf[$1] " " $3; cs[$1] = cs[$1] " " $4; xs[$1] = xs[$1] " " $5; ld[$1] = ld[$1] " " $6 }
    END { for (k in cf) printf "  %-5s client %s / %s, X %s / %s (load %s)\n", k, median(cf[k]), median(cs[k]), median(xf[k]), median(xs[k]), median(ld[k]) }'
