# Shared by the power-cut tests, sourced: the headless runner killed while it works on the card
# of the working folder.

# kill_test_start EFIS_HEADLESS WORK_DIR [KILLS]: sets runner, work and kills (default 20) from
# the test's arguments and moves into WORK_DIR, made afresh with an empty card.
kill_test_start() {
    runner=$1
    work=$2
    kills=${3:-20}
    rm -rf "$work"
    mkdir -p "$work/SDCARD"
    cd "$work" || exit 1
}

# fail MESSAGE: says why, shows the card and ends the test.
fail() {
    echo "FAIL: $*"
    ls -l SDCARD
    exit 1
}

# kill_while_running RUNNER SCRIPT KILL: runs the script, which must draw on.png once the unit is
# on, and kills the runner (SIGKILL) at a random moment of the 200 ms after that. `landed`
# counts the kills that found the runner still at work. The runner is killed as the shell's job
# (%+), not by its number: bash waits for a child as soon as it ends, and the number of a runner
# that ended by itself may be another program's by the kill; a job's kill passes over a process
# that has ended.
landed=0
kill_while_running() {
    rm -f on.png
    "$1" --card . "$2" > /dev/null 2>&1 &
    local pid=$!
    for ((w = 0; w < 6000; w++)); do
        [ -s on.png ] && break
        sleep 0.01
    done
    [ -s on.png ] || { kill -9 %+; fail "kill $3: the unit never came on"; }
    sleep "0.$(printf '%03d' $((RANDOM % 200)))"
    kill -9 %+
    { wait $pid; } 2>/dev/null
    [ $? -eq 137 ] && landed=$((landed + 1))
}
