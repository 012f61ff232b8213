#!/bin/bash
# The power fails while the pilot saves the settings: the headless runner is killed (SIGKILL) at
# random moments while it saves them over and over, alternating two versions. After every kill
# the card must hold the whole of one version under the settings file's own name, and the unit,
# switched on again on that card, must recall it.
# usage: power_cut_while_saving.sh EFIS_HEADLESS WORK_DIR [KILLS]
set -u
. "$(dirname "$0")/kill_runner.sh"
kill_test_start "$@"

# The two versions of the record, as the runner dumps it.
cat > versions.run <<'EOF'
key 1 1 1
power-on
poke g_settings.wind_display 0
settings A.bin
poke g_settings.wind_display 1
settings B.bin
EOF
"$runner" --card . versions.run || fail "the runner could not dump the settings"
cmp -s A.bin B.bin && fail "the two versions are the same"

# Saves from MISCELLANEOUS SETUP, far more of them than a kill ever waits for; the picture tells
# that the unit is on and the saves begin.
{
    printf 'key 1 1 1\npower-on\nshot on.png\n'
    for i in $(seq 1 20000); do
        printf 'poke g_current_screen menu_misc_setup\npoke g_menu_pos 3\n'
        printf 'poke g_settings.wind_display %d\nkey 6\npass 2\n' $((i % 2))
    done
} > saves.run

cat > recall.run <<'EOF'
key 1 1 1
power-on
poke g_current_screen menu_misc_setup
poke g_menu_pos 4
key 6
pass 2
expect g_current_screen scr_msg_done
EOF

cp A.bin SDCARD/SETTINGS.VQ
leftovers=0
for ((k = 1; k <= kills; k++)); do
    kill_while_running "$runner" saves.run $k
    [ -e SDCARD/SETTINGS.TMP ] && leftovers=$((leftovers + 1))

    [ -e SDCARD/SETTINGS.VQ ] || fail "kill $k: no settings file"
    cmp -s SDCARD/SETTINGS.VQ A.bin || cmp -s SDCARD/SETTINGS.VQ B.bin ||
        fail "kill $k: the settings file is neither version"
    "$runner" --card . recall.run > recall.out 2>&1 || { cat recall.out; fail "kill $k: the recall after power-on"; }
done
[ $landed -gt 0 ] || fail "no kill came while the runner was saving"

# The next save clears what the kills left over.
head -n 8 saves.run > once.run
"$runner" --card . once.run > /dev/null 2>&1 || fail "the save after the kills"
[ "$(ls SDCARD)" = "SETTINGS.VQ" ] || fail "leftovers after the next save"

echo "$kills kills, $landed while saving, $leftovers left a temporary copy; the settings file was whole every time"
