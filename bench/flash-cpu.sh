#!/usr/bin/env bash
# What the vip button's flash costs the client's user-interface process: the
# end-to-end set-up (the client with the vip skin on its own Xvfb and demo
# site, the game window maximised, its page loaded), then, once the button
# flashes, the CPU time the client process (not its web processes) takes in
# 20 s. Given a second build tree, that build's client is measured right
# after this one's in every round.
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
    start_demo
    start_account_client
    wait_game 30
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    # The page sends its first message within 20 s of loading.
    wait_until 45 vip_flashing || e2e_fail "vip button does not flash"
    local ticks before after
    ticks=$(getconf CLK_TCK)
    before=$(awk '{ print $14 + $15 }' "/proc/$E2E_CLIENT_PID/stat")
    sleep 20
    after=$(awk '{ print $14 + $15 }' "/proc/$E2E_CLIENT_PID/stat")
    vip_flashing || e2e_fail "the flash stopped while measured"
    echo "FLASH_CPU_MS $(( (after - before) * 1000 / ticks ))"
}
export -f scenario_flash_cpu

port=$(sed -n 's/^ORVESSA_DEMO_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
measure() { # label tree
    local tree=$1 load ms
    load=$(cut -d' ' -f1 /proc/loadavg)
    ms=$("$here/tests/e2e/run-scenario.sh" flash_cpu "$tree/orvessa" "$tree/tests/e2e/orvessa_e2e" \
        "$tree/demo/orvessa-demo" "$port" 2>&1 | sed -n 's/.*FLASH_CPU_MS \([0-9]*\).*/\1/p')
    echo "$2|${ms:-failed}|$load"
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
echo "CPU of the client process in 20 s of flashing, median of $rounds rounds (min - max):"
printf '%s\n' "${results[@]}" | grep -v failed | sort -t'|' -k1,1 -k2,2n | awk -F'|' '
    function flush() { if (n) printf "  %-5s %d ms (%d - %d), load %s - %s\n", label, v[int((n + 1) / 2)], v[1], v[n], lmin, lmax }
    { if ($1 != label) { flush(); n = 0; label = $1; lmin = $3; lmax = $3 }
      v[++n] = $2; if ($3 + 0 < lmin + 0) lmin = $3; if ($3 + 0 > lmax + 0) lmax = $3 }
    END { flush() }'
