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

# Waits until the page box shows a lit page (the login form or the next
# page), not the blank white of a view that has not drawn its page yet.
page_lit() {
    e2e_shot page
    local mean
    mean=$(region_mean page "400x200+$((PAGE_X + 140))+$((PAGE_Y + 80))")
    [ "$mean" -ge 20 ] && [ "$mean" -le 250 ]
}

# A page of the site has the keyboard from its first "-keys" report on
# (demo/site/keys.js): the player's typing reaches it without a click.
# PAGES: an alternation of page names (login, welcome, game).
keys_reports() { log_count "\\(bench page=($1)-keys "; }

# wait_keys SECONDS PAGES COUNT: until those pages reported the keyboard COUNT times.
wait_keys() {
    wait_until "$1" log_has_at_least "\\(bench page=($2)-keys " "$3" || e2e_fail "no page of $2 had the keyboard (x$3)"
}

# Signs in on the first login page as a player does who types at once: the
# account field has the keyboard without a click (no focus asked of the X
# server, no click into the field), then Tab to the password.
sign_in() {
    local account=$1
    e2e_step "sign in as $account"
    wait_log 30 'GET /login/ 200'
    wait_until 20 page_lit || e2e_fail "login page not drawn"
    wait_keys 20 login 1
    e2e_shot typing-before
    xdotool type --delay 20 "$account"
    e2e_shot typed
    keep_shot typed login-typed
    xdotool key Tab
    xdotool type --delay 20 "demo"
    xdotool key Return
    wait_log 20 'POST /login/ 200'
    [ "$(log_count "signed in acc=$account\\)")" -ge 1 ] || e2e_fail "the site did not see the account typed: $(grep 'POST /login/' "$E2E_TMP/demo.log" | tail -n1)"
    # The signed-in page is in (the login page, still lit until it is, would
    # take the next click), and has the keyboard in its turn.
    wait_keys 20 welcome 1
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

# Enter on the start screen starts the game: the button goes.
game_started() { e2e_shot started; ! is_gold started 960 716; }

# The game page has the keyboard once its window is up, without a click:
# Enter starts the game.
press_start_key() {
    e2e_step "keys reach the game page"
    wait_keys 20 game 1
    xdotool key Return
    wait_until 10 game_started || e2e_fail "Enter did not reach the game page"
    keep_shot started game-started
}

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
    press_start_key

    e2e_step "close the game"
    local logins reports
    logins=$(log_count ' /login/ 200')
    reports=$(keys_reports 'login|welcome')
    close_game
    wait_login 20
    wait_until 5 game_hidden || e2e_fail "game window still shown"
    wait_log 20 ' /login/ 200' $((logins + 1))
    check_login_art back
    # Back from the game, the login window's page has the keyboard again.
    wait_keys 20 'login|welcome' $((reports + 1))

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

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# A window manager, for windows that must really go down to the task bar
# (without one nothing iconifies a window); one the harness runs is kept.
E2E_WM_PID=""
ensure_window_manager() {
    wm_running && return 0
    openbox --sm-disable > "$E2E_TMP/openbox.log" 2>&1 &
    E2E_WM_PID=$!
    wait_until 10 wm_running || e2e_fail "openbox did not start"
}

# 7. With no panel to show the tray icon, pack minimises the game window to
# the task bar rather than hiding it where nothing could bring it back; the
# tray icon's activation (or the task bar) brings it back.
scenario_pack() {
    start_demo
    ensure_window_manager
    start_account_client
    wait_game 30
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    e2e_step "pack minimises the window"
    # The client's own window (a window manager frames it in one of its own).
    local game="" id
    for id in $(xdotool search --onlyvisible --class '^Lunvale\.Orvessa\.1$' 2>/dev/null); do
        xdotool getwindowgeometry "$id" 2>/dev/null | grep -q 'Geometry: 1920x1080' && game=$id
    done
    [ -n "$game" ] || e2e_fail "no game window of the client's class"
    # shellcheck disable=SC2086
    click $GAME_PACK
    wait_until 10 game_hidden || e2e_fail "game window still shown"
    xprop -id "$game" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN || e2e_fail "game window not minimised: $(xprop -id "$game" _NET_WM_STATE WM_STATE)"
    xprop -id "$game" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && e2e_fail "game window left out of the task bar"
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
    e2e_cleanup
    e2e_stop "$E2E_WM_PID"
}

# start_again NAME [ARGS...]: another start of a program while the client
# runs, from a folder of its own; waits for it to end and sets E2E_AGAIN_STATUS.
start_again() {
    local name=$1; shift
    local folder="$E2E_TMP/again-$RANDOM"
    mkdir -p "$folder"
    cp "$E2E_ORVESSA" "$folder/$name"
    E2E_AGAIN_FILE="$folder/$name"
    "$folder/$name" "$@" > "$E2E_TMP/again.log" 2>&1 &
    local pid=$!
    wait_until 30 e2e_gone "$pid" || { e2e_stop "$pid"; e2e_fail "the later start still runs after 30 s"; }
    E2E_AGAIN_STATUS=0
    wait "$pid" || E2E_AGAIN_STATUS=$?
}

bus_names() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames
}
bus_has() { bus_names | grep -qF "'$1'"; }

# 12. One client per player. A later start hands itself to the running
# client and ends (status 0) without moving its file: a plain one brings the
# client's window to the front, one with a game address ends in the client's
# game window on that address. Another account's client runs beside it, with
# web data of its own.
scenario_second_start() {
    start_demo
    start_client "$E2E_ORVESSA" orvessa
    wait_login 30
    wait_until 20 page_lit || e2e_fail "login page not drawn"
    wait_until 10 bus_has com.Lunvale.Orvessa.Client || e2e_fail "the client holds no name on the bus: $(bus_names)"

    e2e_step "a plain later start brings the login window to the front"
    # A window over the whole screen hides the client's.
    convert -size 1920x1080 xc:'#101010' "$E2E_TMP/cover.png"
    display -geometry 1920x1080+0+0 "$E2E_TMP/cover.png" > /dev/null 2>&1 &
    local cover=$!
    wait_until 10 window_shown 0 0 1920 1080 || { e2e_stop "$cover"; e2e_fail "no covering window"; }
    sleep 0.5
    e2e_shot covered
    is_gold covered 600 275 && { e2e_stop "$cover"; e2e_fail "the login window is not covered"; }
    start_again orvessa
    [ "$E2E_AGAIN_STATUS" -eq 0 ] || { e2e_stop "$cover"; e2e_fail "later start's exit status $E2E_AGAIN_STATUS"; }
    [ -f "$E2E_AGAIN_FILE" ] || { e2e_stop "$cover"; e2e_fail "the later start moved its program file"; }
    client_running || { e2e_stop "$cover"; e2e_fail "the running client ended"; }
    wait_until 10 check_login_art_quietly || { e2e_stop "$cover"; e2e_fail "the login window did not come to the front"; }
    wait_until 10 page_lit || { e2e_stop "$cover"; e2e_fail "the login page stayed behind"; }
    keep_shot front second-start-front
    e2e_stop "$cover"

    e2e_step "a later start with a game address opens it in the running client"
    start_again orvessa "http://127.0.0.1:$E2E_PORT/user/play/?acc=bob&server=S1"
    [ "$E2E_AGAIN_STATUS" -eq 0 ] || e2e_fail "later start's exit status $E2E_AGAIN_STATUS"
    [ -f "$E2E_AGAIN_FILE" ] || e2e_fail "the later start moved its program file"
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=bob[,)]'
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    keep_shot game second-start-game
    client_running || e2e_fail "the running client ended"

    e2e_step "another account's client runs beside it"
    local first=$E2E_CLIENT_PID
    start_account_client
    local alice=$E2E_CLIENT_PID
    wait_until 20 bus_has com.Lunvale.Orvessa.Player_alice || e2e_fail "the account's client holds no name: $(bus_names)"
    wait_log 30 'user=alice reload=0 signature accepted'
    kill -0 "$first" 2>/dev/null || e2e_fail "the first client ended"
    kill -0 "$alice" 2>/dev/null || e2e_fail "the account's client ended"
    bus_has com.Lunvale.Orvessa.Client || e2e_fail "the first client lost its name"
    # Each player's web data (cookies, storage, caches) in folders of its own.
    wait_until 10 test -d "$XDG_DATA_HOME/Lunvale.Orvessa.1-alice" || e2e_fail "no web data folder of the account's own: $(ls "$XDG_DATA_HOME")"
    [ -d "$XDG_DATA_HOME/Lunvale.Orvessa.1" ] || e2e_fail "no web data folder of the plain client: $(ls "$XDG_DATA_HOME")"
    e2e_stop "$first"
}

# The login art shows where the login window stands (no failure, no log).
check_login_art_quietly() {
    e2e_shot front
    local point
    for point in "600 275" "498 560" "740 560" "1498 560"; do
        # shellcheck disable=SC2086
        is_gold front $point || return 1
    done
}

update_ran() { [ -e "$HOME/orvessa-update-ran" ]; }

# The tray icon's tip as the desktop reads it (StatusNotifierItem ToolTip:
# icon name, icon pixmaps, title, text).
tray_tip() {
    local item
    item=$(tray_item_name)
    [ -n "$item" ] || return 0
    gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip 2>/dev/null
}
tray_tip_has() { tray_tip | grep -qF -- "$1"; }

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
    [ "$(cache_files)" -eq 0 ] || e2e_fail "the refused package stays in the cache: $(ls -a "$(cache_folder)")"
    [ "$(index_lines)" -eq 0 ] || e2e_fail "the cache index keeps lines: $(cat "$(cache_folder)/index")"
}

# The process of the shown login window, or nothing.
login_window_pid() {
    local id
    id=$(find_window "$LOGIN_X" "$LOGIN_Y" "$LOGIN_W" "$LOGIN_H") && xdotool getwindowpid "$id" 2>/dev/null
}

# The program a process runs, as the kernel knows it.
program_of() { readlink "/proc/$1/exe" 2>/dev/null; }

cache_folder() { echo "$XDG_CACHE_HOME/orvessa/downloads"; }
# Files of the download cache but its index, and the index's lines.
cache_files() { find "$(cache_folder)" -mindepth 1 -maxdepth 1 ! -name index 2>/dev/null | wc -l; }
cache_empty() { [ "$(cache_files)" -eq 0 ]; }
index_lines() { if [ -f "$(cache_folder)/index" ]; then wc -l < "$(cache_folder)/index"; else echo 0; fi; }

NEXT_QUIT_BOX="^Orvessa Ver 1\.0\.0\.2$"

# The client of the login window shown runs the installed program; its quit
# box names version 1.0.0.2, and its OK ends it. SHOT keeps a screenshot.
expect_next_and_quit() {
    local installed=$1 shot=$2 pid box
    wait_login 30
    pid=$(login_window_pid)
    [ -n "$pid" ] || e2e_fail "no process for the login window"
    [ "$(program_of "$pid")" = "$installed" ] || e2e_fail "the client runs $(program_of "$pid"), not $installed"
    # shellcheck disable=SC2086
    click $LOGIN_CLOSE
    wait_until 10 window_named_shown "$NEXT_QUIT_BOX" || e2e_fail "no quit box of version 1.0.0.2: $(list_windows)"
    e2e_shot "$shot"
    box=$(find_window_named "$NEXT_QUIT_BOX")
    click_in_box "$box" 3
    wait_until 15 e2e_gone "$pid" || { e2e_stop "$pid"; e2e_fail "version 1.0.0.2 did not end on OK"; }
}

# 9. The update package is the newer client itself: version 1.0.0.1, started
# from a download folder, fetches 1.0.0.2, checks its signature, starts it
# and exits; 1.0.0.2 moves itself over the installed program, shows its
# version, and the desktop's entries start it.
scenario_self_update() {
    [ -x "${ORVESSA_E2E_NEXT:-}" ] || e2e_fail "the newer client is not built"
    local installed="$XDG_DATA_HOME/Orvessa/Orvessa"
    start_demo --update-version 1.0.0.2 --update-package "$ORVESSA_E2E_NEXT" --package-delay-ms 4000
    mkdir -p "$HOME/Downloads"
    cp "$E2E_ORVESSA_E2E" "$HOME/Downloads/orvessa"
    "$HOME/Downloads/orvessa" > "$E2E_TMP/client.log" 2>&1 &
    E2E_CLIENT_PID=$!

    e2e_step "while 1.0.0.2 downloads, the tray icon says so"
    wait_log 30 'GET /update/version.xml'
    wait_until 4 tray_tip_has "đang cập nhật lên bản 1.0.0.2" || e2e_fail "the tray tip does not tell of the update: $(tray_tip)"

    e2e_step "1.0.0.1 downloads and checks 1.0.0.2, starts it and exits"
    wait_log 30 'GET /update/orvessa-client 200'
    wait_log 30 'GET /update/orvessa-client.minisig 200'
    wait_client_exit 30
    [ "$E2E_CLIENT_STATUS" -eq 0 ] || e2e_fail "client exit status $E2E_CLIENT_STATUS"

    e2e_step "1.0.0.2 moved itself over the installed program and names its version"
    wait_until 30 cmp -s "$installed" "$ORVESSA_E2E_NEXT" || e2e_fail "the installed program is not 1.0.0.2"
    [ ! -e "$HOME/Downloads/orvessa" ] || e2e_fail "the downloaded 1.0.0.1 is still there"
    # Asked again by 1.0.0.2, which finds nothing newer.
    wait_log 30 'GET /update/version.xml' 2
    # The package left the cache when it moved, and the version file once read.
    wait_until 30 cache_empty || e2e_fail "the cache keeps $(cache_files) file(s): $(ls -a "$(cache_folder)")"
    expect_next_and_quit "$installed" self-updated
    E2E_CLIENT_PID=""

    e2e_step "the desktop entry starts 1.0.0.2"
    local desktop_entry="$HOME/Desktop/Orvessa.desktop"
    [ -f "$desktop_entry" ] || e2e_fail "no desktop entry"
    gio launch "$desktop_entry" >> "$E2E_TMP/client.log" 2>&1 || e2e_fail "gio launch of the desktop entry failed"
    expect_next_and_quit "$installed" from-desktop-entry
    # The applications menu's entry that starts the installed program, where
    # this build writes one.
    local menu_entry
    menu_entry=$(grep -lF -- "$installed" "$XDG_DATA_HOME"/applications/*.desktop 2>/dev/null | head -n1 || true)
    if [ -n "$menu_entry" ]; then
        e2e_step "the menu entry starts 1.0.0.2"
        gio launch "$menu_entry" >> "$E2E_TMP/client.log" 2>&1 || e2e_fail "gio launch of the menu entry failed"
        expect_next_and_quit "$installed" from-menu-entry
    else
        e2e_log "no applications menu entry in this build: not checked"
    fi
    wait_until 30 cache_empty || e2e_fail "the cache keeps $(cache_files) file(s) after three starts"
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

# The client's own failure page in the login window's page box: the night
# blue of the art (#101c36) almost everywhere, with its gold heading and
# button (#e8b85c). The engine's error page is white, the login page's own
# backgrounds are gradients and pictures.
# colour_share SHOT COLOUR FUZZ: the share (per mille) of the page box in that colour.
colour_share() {
    convert "$E2E_TMP/$1.png" -crop "${PAGE_W}x${PAGE_H}+${PAGE_X}+${PAGE_Y}" +repage \
        -fuzz "$3" -fill white -opaque "$2" -fill black +opaque white -colorspace Gray -format "%[fx:int(1000*mean)]" info:
}
failure_page_figures() { echo "night blue $(colour_share failure "#101c36" 3%), gold $(colour_share failure "#e8b85c" 18%)"; }
failure_page_shown() {
    e2e_shot failure
    [ "$(colour_share failure "#101c36" 3%)" -ge 700 ] && [ "$(colour_share failure "#e8b85c" 18%)" -ge 5 ]
}

# The client's processes below its own (the web processes may run under a
# sandbox launcher): the pid of the first named WebKitWebProcess.
web_process() {
    local pids=$E2E_CLIENT_PID pid found
    for _ in 1 2 3 4; do
        for pid in $(ps -eo pid=,ppid= | awk -v list=" $pids " 'index(list, " " $2 " ") { print $1 }'); do
            case " $pids " in *" $pid "*) ;; *) pids="$pids $pid" ;; esac
        done
    done
    for pid in $pids; do
        found=$(ps -o comm= -p "$pid" 2>/dev/null)
        case "$found" in WebKitWebProces*) echo "$pid"; return 0 ;; esac
    done
    return 1
}

kill_web_process() {
    local pid
    pid=$(web_process) || e2e_fail "no web process of the client"
    e2e_log "killing web process $pid"
    kill -9 "$pid"
    wait_until 10 e2e_gone "$pid" || e2e_fail "web process $pid survives"
}

# 9. No site at start: the login window shows the client's own page, and the
# login page comes in by itself once the site is up.
scenario_offline_start() {
    wait_until 60 port_free || e2e_fail "port $E2E_PORT stays busy"
    start_client "$E2E_ORVESSA" orvessa
    e2e_step "login window without the site"
    wait_login 30
    wait_until 30 failure_page_shown || e2e_fail "the client's failure page is not shown ($(failure_page_figures))"
    e2e_log "failure page: $(failure_page_figures)"
    keep_shot failure offline
    e2e_step "the site comes up: the login page without any input"
    start_demo
    wait_log 90 'GET /login/ 200'
    wait_until 20 page_lit || e2e_fail "login page not drawn"
    failure_page_shown && e2e_fail "the failure page stays ($(failure_page_figures))"
    e2e_log "login page: $(failure_page_figures)"
    check_login_art online
    keep_shot online offline-then-online
}

# 10. The web process dies under the login window, then under the game
# window: each page comes back; the game on a freshly signed address.
scenario_web_process_crash() {
    start_demo
    start_client "$E2E_ORVESSA" orvessa
    wait_login 30
    wait_log 30 'GET /login/ 200'
    wait_until 20 page_lit || e2e_fail "login page not drawn"
    e2e_step "the web process dies under the login window"
    kill_web_process
    wait_log 30 'GET /login/ 200' 2
    wait_until 20 page_lit || e2e_fail "login page not drawn again"
    e2e_shot login-back
    failure_page_shown && e2e_fail "the failure page shows after one death"
    e2e_stop "$E2E_CLIENT_PID"

    start_account_client
    wait_game 30
    wait_log 30 'GET /user/play/ 200 \(acc=alice, signed address, load 1\)'
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn"
    # The signed address carries the time in seconds.
    sleep 1.1
    e2e_step "the web process dies under the game window"
    kill_web_process
    wait_log 30 'user=alice reload=1 signature accepted'
    wait_log 30 'GET /user/play/ 200 \(acc=alice, signed address, load 2\)'
    wait_until 20 game_page_drawn || e2e_fail "game page not drawn again"
    game_shown || e2e_fail "game window gone"
}

# The milliseconds from now until the login window is mapped (polled every
# 20 ms; empty after 30 s).
now_ms() { echo $(($(date +%s%N) / 1000000)); }
login_mapped() { xwininfo -root -tree 2>/dev/null | grep -q " ${LOGIN_W}x${LOGIN_H}+"; }
time_to_login_window() {
    local start=$1 end=$(($1 + 30000))
    while ! login_mapped; do
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.02
    done
    echo $(($(now_ms) - start))
}

# 11. A signing server that never answers: the login window is there as fast
# as with a plain start, and stays when the client gives up on the server.
# Measured against a plain start on the same machine just before, so that a
# busy machine slows both alike.
scenario_silent_signing() {
    start_demo --silent-userinfo
    local start plain silent
    e2e_step "reference: a plain start"
    start_client "$E2E_ORVESSA_E2E" orvessa
    time_to_login_window "$(now_ms)" > /dev/null || e2e_fail "no login window (warm-up)"
    e2e_stop "$E2E_CLIENT_PID"
    wait_until 10 e2e_not_login_mapped || e2e_fail "login window stays after the client ended"
    start=$(now_ms)
    start_client "$E2E_ORVESSA_E2E" orvessa
    plain=$(time_to_login_window "$start") || e2e_fail "no login window (plain start)"
    e2e_stop "$E2E_CLIENT_PID"
    wait_until 10 e2e_not_login_mapped || e2e_fail "login window stays after the client ended"

    e2e_step "a signed start against a silent server"
    start=$(now_ms)
    start_account_client
    silent=$(time_to_login_window "$start") || e2e_fail "no window within 30 s of a signed start"
    e2e_log "login window mapped after ${plain} ms (plain start), ${silent} ms (silent signing server)"
    [ "$silent" -le $((plain + 1000)) ] ||
        e2e_fail "the silent server delays the window: ${silent} ms against ${plain} ms"
    wait_log 30 'GET /login/ 200'
    wait_until 20 page_lit || e2e_fail "login page not drawn while the server is silent"
    e2e_step "the client gives up on the server (15 s): the login window stays"
    sleep 17
    client_running || e2e_fail "client ended"
    login_shown || e2e_fail "login window gone"
    game_hidden || e2e_fail "game window shown"
}
e2e_not_login_mapped() { ! login_mapped; }
