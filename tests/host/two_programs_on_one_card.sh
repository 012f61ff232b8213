#!/bin/bash
# One program a card: while a runner works on a card folder, a second runner (or the window) on
# that folder, reached by any path, ends with status 1 and names the folder in use, and touches
# nothing; every save the first one showed DONE is on the card. Once the first has ended, or has
# been killed, the next program on the folder works.
# usage: two_programs_on_one_card.sh EFIS_HEADLESS WORK_DIR [EFIS_SIM]
set -u
runner=$(realpath "$1")
work=$2
sim=${3:+$(realpath "$3")}
rm -rf "$work"
mkdir -p "$work/card/SDCARD"
cd "$work" || exit 1
here=$(pwd -P)

fail() {
    echo "FAIL: $*"
    ls -l card/SDCARD
    exit 1
}

# A waypoint NEW from WAYPOINT SETUP under the short name $1, shown DONE.
new_waypoint() {
    printf 'poke g_current_screen menu_waypoint_setup\npoke g_menu_pos 0\nkey 6\npass 3\n'
    printf 'poke g_wpt_short_name %s\nkey 3\npass 3\nexpect g_current_screen scr_msg_done\n' "$1"
}

# wait_for FILE PID: until FILE is there (the runner's signal that it got so far), at most a
# minute, or until the runner PID, the shell's one job, has ended. The shell's own record of its
# job tells, not the number, which may be another program's once the runner has ended.
wait_for() {
    for ((w = 0; w < 6000; w++)); do
        [ -s "$1" ] && return 0
        [ "$(jobs -rp)" = "$2" ] || break
        sleep 0.01
    done
    [ -s "$1" ]
}

# The first runner plays a script fed through a pipe, so that it stays on the card while the
# others try it.
mkfifo feed
"$runner" --card card < feed > first.out 2>&1 &
first=$!
exec 3> feed
{
    printf 'key 1 1 1\npower-on\n'
    for i in 1 2 3; do new_waypoint "A$i"; done
    printf 'shot on.png\n'
} >&3
wait_for on.png $first || { cat first.out; fail "the first runner never came on"; }

# Any path to the folder in use is refused: as given, absolute, through a link to it, as the
# working directory, and the card itself reached through a link named SDCARD in another folder.
# The message names the folder as given, the working directory by its full path, and a card
# reached through another folder as that folder's SDCARD. Each case: the folder the runner starts
# in, its --card (empty: none) and the name the message gives.
ln -s card alias
mkdir other
ln -s "$here/card/SDCARD" other/SDCARD
printf 'key 1 1 1\npower-on\n' > second.run
new_waypoint B1 >> second.run
before=$(cksum < card/SDCARD/WAYPOINT.EWD)
cases=(".|card|card" ".|$here/card|$here/card" ".|alias|alias" ".|other|other/SDCARD" "card|.|$here/card"
       "card||$here/card")
for c in "${cases[@]}"; do
    IFS='|' read -r from folder shown <<< "$c"
    what="a second runner in $from with --card '$folder'"
    (cd "$from" && exec "$runner" ${folder:+--card "$folder"} "$here/second.run") > second.out 2> second.err
    status=$?
    [ $status -eq 1 ] || { cat second.out second.err; fail "$what ended with $status"; }
    grep -qxF "efis-headless: card folder $shown is in use by another program" second.err ||
        { cat second.err; fail "$what does not name the folder in use as $shown"; }
    [ -s second.out ] && { cat second.out; fail "$what played its script"; }
done
[ "$(cksum < card/SDCARD/WAYPOINT.EWD)" = "$before" ] || fail "a refused runner changed the card"

# The window is refused before it opens a display, so it needs none here (the window tests see
# it refused under a display too, before any window of its own shows).
if [ -n "$sim" ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$sim" --card card > sim.out 2> sim.err
    status=$?
    [ $status -eq 1 ] || { cat sim.out sim.err; fail "the window on a card in use ended with $status"; }
    grep -qxF "efis-sim: card folder card is in use by another program" sim.err ||
        { cat sim.err; fail "the window does not name the card folder in use"; }
fi

# The first runner goes on saving, and ends.
{
    for i in 4 5 6; do new_waypoint "A$i"; done
} >&3
exec 3>&-
wait $first
status=$?
[ $status -eq 0 ] || { cat first.out; fail "the first runner ended with $status"; }

# Every waypoint shown DONE is there, each once, in order.
names() {
    local size i
    size=$(stat -c %s "$1")
    for ((i = 0; i < size / 48; i++)); do
        dd if="$1" bs=1 skip=$((i * 48 + 14)) count=6 2> /dev/null | tr -d '\000'
        printf ' '
    done
}
[ "$(names card/SDCARD/WAYPOINT.EWD)" = "A1 A2 A3 A4 A5 A6 " ] ||
    fail "the first runner's saves: $(names card/SDCARD/WAYPOINT.EWD)"

# Once it has ended the folder is free.
"$runner" --card alias second.run > second.out 2>&1 || { cat second.out; fail "a runner after the first has ended"; }
[ "$(names card/SDCARD/WAYPOINT.EWD)" = "A1 A2 A3 A4 A5 A6 B1 " ] ||
    fail "the next runner's save: $(names card/SDCARD/WAYPOINT.EWD)"

# A runner killed while it holds the card frees it.
"$runner" --card card < feed > killed.out 2>&1 &
killed=$!
exec 3> feed
printf 'key 1 1 1\npower-on\nshot killed.png\n' >&3
wait_for killed.png $killed || { cat killed.out; fail "the runner to kill never came on"; }
kill -9 %+   # as the shell's job, which a runner that has ended is not: its number may be another's
{ wait $killed; } 2> /dev/null
exec 3>&-
"$runner" --card card second.run > second.out 2>&1 || { cat second.out; fail "a runner after one was killed"; }
echo "PASS"
