#!/bin/bash
# The power fails while the pilot renames a route: the headless runner is killed (SIGKILL) at
# random moments while it renames one route back and forth through EDIT ROUTE NAME. After every
# kill the card must hold the route, whole, under one of its two names and no other, and the
# unit, switched on again on that card, must list it once.
# usage: power_cut_while_renaming.sh EFIS_HEADLESS WORK_DIR [KILLS]
set -u
. "$(dirname "$0")/kill_runner.sh"
kill_test_start "$@"

# Three records' worth of bytes; a rename never reads them.
printf '%048d%048d%048d' 1 2 3 > route.bin

# The one route listed, renamed from EDIT ROUTE NAME to the entry NAME.
rename_to() {
    printf 'poke g_current_screen menu_route_setup\npoke g_menu_pos 4\nkey 6\npass 2\n'
    printf 'key 6\npass 2\npoke g_route_name %s\nkey 3\npass 2\n' "$1"
}

# Two renames, each shown DONE, before any kill.
{
    printf 'key 1 1 1\npower-on\n'
    rename_to TRIPBBBB
    printf 'expect g_current_screen scr_msg_done\n'
    rename_to TRIPAAAA
    printf 'expect g_current_screen scr_msg_done\n'
} > twice.run
cp route.bin SDCARD/TRIPAAAA.ERT
"$runner" --card . twice.run || fail "the renames without a power cut"
[ "$(ls SDCARD)" = TRIPAAAA.ERT ] || fail "the renames without a power cut"

# Renames back and forth, far more of them than a kill ever waits for.
{
    printf 'key 1 1 1\npower-on\nshot on.png\n'
    for i in $(seq 1 5000); do
        rename_to TRIPBBBB
        rename_to TRIPAAAA
    done
} > renames.run

cat > list.run <<'EOF2'
key 1 1 1
power-on
poke g_current_screen menu_route_setup
poke g_menu_pos 4
key 6
pass 2
expect g_current_screen scr_route_select
expect g_route_file_count 1
EOF2

renamed=0
for ((k = 1; k <= kills; k++)); do
    kill_while_running "$runner" renames.run $k
    name=$(ls SDCARD)
    [ "$name" = TRIPAAAA.ERT ] || [ "$name" = TRIPBBBB.ERT ] || fail "kill $k: the route is not under one of its names"
    cmp -s "SDCARD/$name" route.bin || fail "kill $k: the route is not whole"
    [ "$name" = TRIPBBBB.ERT ] && renamed=$((renamed + 1))
    "$runner" --card . list.run > list.out 2>&1 || { cat list.out; fail "kill $k: the route list after power-on"; }
done
[ $landed -gt 0 ] || fail "no kill came while the runner was renaming"

echo "$kills kills, $landed while renaming, $renamed left the route under its second name; it was listed once every time"
