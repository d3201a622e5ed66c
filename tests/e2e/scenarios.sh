# The end-to-end scenarios. Screen places are those of a 1920 x 1080 screen
# with no window manager: the login window is centred, the game window
# maximised over the whole screen.

# Login window (1222 x 780, centred) and its page's pop-up (680 x 370).
LOGIN_X=349 LOGIN_Y=150 LOGIN_W=1222 LOGIN_H=780
PAGE_X=781 PAGE_Y=412 PAGE_W=680 PAGE_H=370
ACCOUNT_FIELD="1306 533" PASSWORD_FIELD="1306 597"
PLAY_BUTTON="1306 570" QUICK_BUTTON="1306 620"
LOGIN_CLOSE="1450 355"
# Game window caption buttons (placed from the right edge).
GAME_CLOSE="1905 11" GAME_MAXRESTORE_GEOMETRY="24x20+1867+1" GAME_PACK="1823 11"
GAME_REFRESH="1644 16" GAME_CACHE="1730 15"
VIP_GEOMETRY="110x26+1050+2"
# The quit box (text "Thoát khỏi trò chơi") carries the client title and version.
QUIT_BOX_NAME="^Orvessa Ver "

login_shown() { window_shown "$LOGIN_X" "$LOGIN_Y" "$LOGIN_W" "$LOGIN_H" && window_shown "$PAGE_X" "$PAGE_Y" "$PAGE_W" "$PAGE_H"; }
login_hidden() { window_absent "$LOGIN_X" "$LOGIN_Y" "$LOGIN_W" "$LOGIN_H"; }
game_shown() { window_shown 0 0 1920 1080; }
game_hidden() { window_absent 0 0 1920 1080; }

# The login art's gold frame: points on the banner's rod and the box's border.
check_login_art() {
    e2e_shot "$1"
    local point
    for point in "600 275" "498 560" "740 560" "1498 560"; do
        # shellcheck disable=SC2086
        is_gold "$1" $point || e2e_fail "login art not drawn at $point: $(pixel "$1" $point)"
    done
}

wait_login() {
    wait_until "${1:-30}" login_shown || e2e_fail "login window not shown"
}

# Waits until the page box shows a lit page (the login form or the next page).
page_lit() { e2e_shot page; [ "$(region_mean page "400x200+$((PAGE_X + 140))+$((PAGE_Y + 80))")" -ge 20 ]; }

sign_in() {
    local account=$1
    e2e_step "sign in as $account"
    wait_log 30 'GET /login/ 200'
    wait_until 20 page_lit || e2e_fail "login page not drawn"
    local page
    page=$(find_window "$PAGE_X" "$PAGE_Y" "$PAGE_W" "$PAGE_H")
    xdotool windowfocus --sync "$page"
    # shellcheck disable=SC2086
    click $ACCOUNT_FIELD
    xdotool type --delay 20 "$account"
    # shellcheck disable=SC2086
    click $PASSWORD_FIELD
    xdotool type --delay 20 "demo"
    xdotool key Return
    wait_log 20 'POST /login/ 200'
}

# The game page of ACCOUNT was served at least COUNT times.
game_page_count() { log_count "GET /user/play/ 200 \\(acc=$1[,)]"; }

wait_game() {
    wait_until "${1:-30}" game_shown || e2e_fail "game window not shown"
    wait_until 5 login_hidden || e2e_fail "login window still shown with the game"
}

# The game page shows its night sky under the gold "Bắt đầu" button of its
# start screen (a blank page is white).
game_page_drawn() { e2e_shot game; is_gold game 960 716 && [ "$(region_mean game 400x200+100+300)" -le 90 ]; }

check_restore_button() {
    # The maximised window shows "restore" where "max" would be.
    e2e_shot "$1"
    local to_restore to_max
    to_restore=$(image_distance "$1" "$GAME_MAXRESTORE_GEOMETRY" "$E2E_SOURCE/res/skin/327.png")
    to_max=$(image_distance "$1" "$GAME_MAXRESTORE_GEOMETRY" "$E2E_SOURCE/res/skin/324.png")
    e2e_log "caption button distance: restore $to_restore, max $to_max (per mille)"
    [ "$to_restore" -lt "$to_max" ] && [ "$to_restore" -lt 150 ] ||
        e2e_fail "the max/restore place does not show the restore image (restore $to_restore, max $to_max)"
}

close_game() {
    # shellcheck disable=SC2086
    click $GAME_CLOSE
}

quit_box_cancel_then_ok() {
    e2e_step "quit box: Cancel keeps the program"
    # shellcheck disable=SC2086
    click $LOGIN_CLOSE
    wait_until 10 window_named_shown "$QUIT_BOX_NAME" || e2e_fail "no quit box"
    local box
    box=$(find_window_named "$QUIT_BOX_NAME")
    e2e_shot quit
    keep_shot quit quit-box
    click_in_box "$box" 1
    wait_until 10 e2e_not_named "$QUIT_BOX_NAME" || e2e_fail "quit box stays after Cancel"
    sleep 0.5
    client_running || e2e_fail "client ended on Cancel"
    login_shown || e2e_fail "login window gone after Cancel"

    e2e_step "quit box: OK ends the program"
    # shellcheck disable=SC2086
    click $LOGIN_CLOSE
    wait_until 10 window_named_shown "$QUIT_BOX_NAME" || e2e_fail "no quit box the second time"
    box=$(find_window_named "$QUIT_BOX_NAME")
    click_in_box "$box" 3
    wait_client_exit 15
    [ "$E2E_CLIENT_STATUS" -eq 0 ] || e2e_fail "client exit status $E2E_CLIENT_STATUS"
    [ -s "$HOME/.config/orvessa/settings" ] || e2e_fail "no settings file"
}

# click_in_box ID QUARTER: the box's buttons share its bottom row, Cancel
# in the left half, OK in the right one.
click_in_box() {
    # xwininfo's absolute corner: under a reparenting window manager xdotool
    # counts the frame's offset twice.
    local X Y WIDTH HEIGHT info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p' <<< "$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *\(-*[0-9]*\).*/\1/p' <<< "$info")
    WIDTH=$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<< "$info")
    HEIGHT=$(sed -n 's/.*Height: *\([0-9]*\).*/\1/p' <<< "$info")
    click $((X + WIDTH * $2 / 4)) $((Y + HEIGHT - 14))
}

e2e_not_named() { ! window_named_shown "$1"; }

# 1. Sign in, play, close, quit.
scenario_login() {
    start_demo
    start_client "$E2E_ORVESSA" orvessa
    e2e_step "login window"
    wait_login 30
    wait_until 20 page_lit || e2e_fail "login page not drawn"
    check_login_art login
    keep_shot login login

    sign_in alice
    wait_until 20 page_lit || e2e_fail "signed-in page not drawn"
    e2e_shot signed
    keep_shot signed signed-in

    e2e_step "Vào game"
    # shellcheck disable=SC2086
    click $PLAY_BUTTON
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=alice[,)]'
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    check_restore_button game
    keep_shot game game

    e2e_step "close the game"
    local logins
    logins=$(log_count ' /login/ 200')
    close_game
    wait_login 20
    wait_until 5 game_hidden || e2e_fail "game window still shown"
    wait_log 20 ' /login/ 200' $((logins + 1))
    check_login_art back

    quit_box_cancel_then_ok
}

# 2. "Vào nhanh": the page's app://loadgame| link opens the game window.
scenario_quick_play() {
    start_demo
    start_client "$E2E_ORVESSA" orvessa
    wait_login 30
    sign_in alice
    wait_until 20 page_lit || e2e_fail "signed-in page not drawn"
    e2e_step "Vào nhanh"
    # shellcheck disable=SC2086
    click $QUICK_BUTTON
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=alice[,)]'
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
}

# 3. An address on the command line opens the game directly; closing it ends
# the program.
scenario_command_line() {
    start_demo
    start_client "$E2E_ORVESSA" orvessa "http://127.0.0.1:$E2E_PORT/user/play/?acc=bob&server=S1"
    e2e_step "game window from the command line"
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=bob[,)]'
    [ "$(log_count ' /login/ 200')" -ge 0 ] # the login page may load hidden
    login_hidden || e2e_fail "login window shown"
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    e2e_step "close ends the program"
    close_game
    wait_client_exit 15
    [ "$E2E_CLIENT_STATUS" -eq 0 ] || e2e_fail "client exit status $E2E_CLIENT_STATUS"
}

# Starts the e2e client named after an account: it asks the site for a
# signed game address.
start_account_client() {
    start_client "$E2E_ORVESSA_E2E" client_alice.bin
}

# 4. The account-name start goes straight into the game through the signed
# endpoint.
scenario_account_start() {
    start_demo
    start_account_client
    e2e_step "signed address"
    wait_log 30 'user=alice reload=0 signature accepted'
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=alice, signed address'
    login_hidden || e2e_fail "login window shown"
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
}

# ... and with a site that does not share the key, the login window shows.
scenario_account_refused() {
    start_demo --key not-the-client-key
    start_account_client
    e2e_step "refused signature"
    wait_log 30 'user=alice .*signature refused'
    wait_login 30
    game_hidden || e2e_fail "game window shown"
    [ "$(game_page_count alice)" -eq 0 ] || e2e_fail "game page served"
}

# Screenshots of the vip button only, for one second: the flash toggles every
# 500 ms, so a flashing button shows both of its faces in that time.
vip_faces() {
    local i first="" faces=1
    for i in $(seq 8); do
        import -window root -crop "$VIP_GEOMETRY" +repage "$E2E_TMP/vip_$i.png"
        if [ -z "$first" ]; then first=$i
        elif [ "$(compare -metric AE -fuzz 2% "$E2E_TMP/vip_$first.png" "$E2E_TMP/vip_$i.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)" -gt 20 ]; then
            faces=2
        fi
        sleep 0.12
    done
    echo "$faces"
}

vip_flashing() { [ "$(vip_faces)" -eq 2 ]; }

# 5. The page names its server on the vip button and makes it flash for a
# new message.
scenario_vip_flash() {
    start_demo
    start_account_client
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=alice, signed address'
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    local page_at=$SECONDS
    e2e_step "vip button named after the server"
    # The bare button image against what the screen shows: the text is drawn on it.
    e2e_shot vip_named
    local distance
    distance=$(image_distance vip_named "$VIP_GEOMETRY" "$E2E_SOURCE/demo/skin-vip/skin/360.png")
    e2e_log "vip button distance to its bare image: $distance per mille"
    [ "$distance" -ge 20 ] || e2e_fail "vip button shows no text"
    e2e_step "still before the first message"
    [ "$(vip_faces)" -eq 1 ] || e2e_fail "vip button changes before any message"
    e2e_step "flashing after the first message (the page sends one every 20 s)"
    wait_until $((45 - (SECONDS - page_at))) vip_flashing || e2e_fail "vip button does not flash"
    e2e_log "vip flashing $((SECONDS - page_at)) s after the page"
    e2e_shot vip_flashing
    keep_shot vip_flashing vip-flashing
}

# 6. refresh asks for a new signed address; F5 reloads the page; clearing the
# cache reloads the game.
scenario_refresh() {
    start_demo
    start_account_client
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=alice, signed address, load 1\)'
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"

    e2e_step "refresh: a new signed address"
    # The signed address carries the time in seconds: a reload within the
    # same second as the start signs the same address.
    sleep 1.1
    # shellcheck disable=SC2086
    click $GAME_REFRESH
    wait_log 20 'user=alice reload=1 signature accepted'
    wait_log 20 'GET /user/play/ 200 \(acc=alice, signed address, load 2\)'

    e2e_step "F5 reloads the current page"
    local pages signed
    pages=$(game_page_count alice)
    signed=$(log_count 'signature accepted')
    xdotool windowfocus --sync "$(find_window 0 0 1920 1080)"
    xdotool mousemove --sync 960 600
    xdotool key F5
    wait_until 20 log_has_at_least 'GET /user/play/ 200 \(acc=alice[,)]' $((pages + 1)) || e2e_fail "F5 did not reload"
    sleep 0.5
    [ "$(log_count 'signature accepted')" -eq "$signed" ] || e2e_fail "F5 asked for a new address"
    [ "$(log_count 'signed address, load 3')" -eq 0 ] || e2e_fail "F5 loaded a new address"

    e2e_step "clear cache reloads the game"
    pages=$(game_page_count alice)
    # shellcheck disable=SC2086
    click $GAME_CACHE
    wait_until 20 log_has_at_least 'GET /user/play/ 200 \(acc=alice[,)]' $((pages + 1)) || e2e_fail "no reload after clearing the cache"
    game_shown || e2e_fail "game window gone"
}

tray_item_name() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames | grep -o "org\.kde\.StatusNotifierItem-$E2E_CLIENT_PID-[0-9]*" | head -n1
}
tray_item_up() { [ -n "$(tray_item_name)" ]; }

# 7. pack hides the game window; the tray icon's activation brings it back.
scenario_pack() {
    start_demo
    start_account_client
    wait_game 30
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    e2e_step "pack hides the window"
    # shellcheck disable=SC2086
    click $GAME_PACK
    wait_until 10 game_hidden || e2e_fail "game window still shown"
    e2e_shot packed
    is_black packed 960 540 || e2e_fail "the screen still shows something at its centre"
    sleep 1
    client_running || e2e_fail "client ended"
    e2e_step "the tray icon's activation shows it again"
    # No panel runs here: the item is exported on the bus all the same.
    wait_until 10 tray_item_up || e2e_fail "no status notifier item on the bus: $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames)"
    gdbus call --session --dest "$(tray_item_name)" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.Activate 0 0 > /dev/null
    wait_game 10
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn after showing again"
}

update_ran() { [ -e "$HOME/orvessa-update-ran" ]; }

# 8. A newer version announced: the signed package is fetched, checked,
# started, and the client steps aside.
scenario_update() {
    start_demo --update-version 1.0.0.2
    start_client "$E2E_ORVESSA_E2E" orvessa
    e2e_step "update downloaded and started"
    wait_log 30 'GET /update/version.xml'
    wait_log 30 'GET /update/orvessa-update.sh 200'
    wait_until 30 update_ran || e2e_fail "the update did not run"
    wait_client_exit 20
    [ "$E2E_CLIENT_STATUS" -eq 0 ] || e2e_fail "client exit status $E2E_CLIENT_STATUS"
}

# ... and a package changed after signing is never started.
scenario_update_tampered() {
    start_demo --update-version 1.0.0.2 --tamper
    start_client "$E2E_ORVESSA_E2E" orvessa
    e2e_step "tampered package refused"
    wait_log 30 'GET /update/orvessa-update.sh 200'
    wait_login 30
    sleep 3
    client_running || e2e_fail "client ended"
    update_ran && e2e_fail "the tampered update ran"
    login_shown || e2e_fail "login window gone"
}

# The signing key never leaves the program: after a signed start, a reload
# with a fresh signature and a normal exit, neither the client's output, nor
# the site's log, nor any file the client wrote holds the key. The client's
# own program file (relocated into the data folder) carries it by nature and
# is left out.
scenario_key_secrecy() {
    [ -n "${ORVESSA_E2E_PW_KEY:-}" ] || e2e_fail "the build's key is not known to the test"
    start_demo
    start_account_client
    e2e_step "signed start and reload"
    wait_log 30 'user=alice reload=0 signature accepted'
    wait_game 30
    # shellcheck disable=SC2086
    click $GAME_REFRESH
    wait_log 30 'user=alice reload=1 signature accepted'
    e2e_step "back to the login window, then quit"
    close_game
    wait_login 30
    quit_box_cancel_then_ok
    e2e_step "search for the key"
    local found=""
    while IFS= read -r -d '' file; do
        cmp -s "$file" "$E2E_ORVESSA_E2E" && continue
        grep -qaF -- "$ORVESSA_E2E_PW_KEY" "$file" && found="$found $file"
    done < <(find "$HOME" "$E2E_TMP" -type f -print0 | sort -zu)
    [ -z "$found" ] || e2e_fail "the key stands in:$found"
}
