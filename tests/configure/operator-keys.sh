#!/usr/bin/env bash
# Configures scratch build trees (configure only, no build) with the settings
# a game operator might pass, and checks which the build accepts:
#
#   operator-keys.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvessa-configure.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# A game's own document: the demo's with another product and, unless told
# otherwise, the self-update switched on.
game_config() {
    local param=$1 file="$scratch/$2.xml.in"
    sed -e 's/userClientAbout="Orvessa"/userClientAbout="Trial Game"/' \
        -e "s#configParam=\"\"#configParam=\"$param\"#" "$source_dir/res/config.xml.in" > "$file"
    echo "$file"
}

minisign -G -W -p "$scratch/game.pub" -s "$scratch/game.key" > /dev/null
game_pubkey=$(sed -n 2p "$scratch/game.pub")
published_demo_pubkey="RWRp+IL6wgumu/+FvfWpsnJp1QcTz7sv+62vyS6DWZlQ8F3xlhpjM1nR"
update_on=$(game_config "https://game.example/version.xml" update-on)
update_off=$(game_config "" update-off)

# expect accept|refuse NAME [MESSAGE_PART] -- CMAKE_ARGS...
expect() {
    local want=$1 name=$2 message=$3; shift 4
    local out="$scratch/$name.log" status=0
    cmake -S "$source_dir" -B "$scratch/$name" -DORVESSA_BUILD_GTK=OFF "$@" > "$out" 2>&1 || status=$?
    if [ "$want" = accept ] && [ "$status" -ne 0 ]; then
        echo "FAIL $name: refused"; tail -n 20 "$out"; failures=$((failures + 1))
    elif [ "$want" = refuse ] && [ "$status" -eq 0 ]; then
        echo "FAIL $name: accepted"; failures=$((failures + 1))
    elif [ "$want" = refuse ] && ! tr -s ' \n' ' ' < "$out" | grep -qF -- "$message"; then
        echo "FAIL $name: refused without naming '$message'"; tail -n 20 "$out"; failures=$((failures + 1))
    else
        echo "ok   $name: $want"
    fi
    rm -rf "${scratch:?}/$name"
}

expect accept demo-without-settings "" --
expect refuse game-without-keys "ORVESSA_PW_KEY" -- -DORVESSA_CONFIG_XML="$update_on"
expect refuse game-with-the-demos-address-key "ORVESSA_PW_KEY" -- \
    -DORVESSA_CONFIG_XML="$update_on" -DORVESSA_PW_KEY=Dm0Orvessa7Key2026xYz -DORVESSA_UPDATE_PUBKEY="$game_pubkey"
expect refuse game-without-update-key "ORVESSA_UPDATE_PUBKEY" -- \
    -DORVESSA_CONFIG_XML="$update_on" -DORVESSA_PW_KEY=trial-game-secret
expect refuse game-with-the-demos-update-key "secret half is not yours" -- \
    -DORVESSA_CONFIG_XML="$update_on" -DORVESSA_PW_KEY=trial-game-secret -DORVESSA_UPDATE_PUBKEY="$published_demo_pubkey"
expect accept game-with-its-keys "" -- \
    -DORVESSA_CONFIG_XML="$update_on" -DORVESSA_PW_KEY=trial-game-secret -DORVESSA_UPDATE_PUBKEY="$game_pubkey"
expect accept game-without-self-update "" -- -DORVESSA_CONFIG_XML="$update_off" -DORVESSA_PW_KEY=trial-game-secret

[ "$failures" -eq 0 ]
