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
GAME_REFRESH_X=1670 GAME_CACHE_X=1770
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

# The game page draws its canvas over the window's browser area.
game_page_drawn() { e2e_shot game; [ "$(region_mean game 600x400+200+300)" -ge 8 ]; }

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
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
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
