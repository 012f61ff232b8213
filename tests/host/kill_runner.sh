# Shared by the power-cut tests, sourced: the headless runner killed while it works on the card
# of the working folder.

# fail MESSAGE: says why, shows the card and ends the test.
fail() {
    echo "FAIL: $*"
    ls -l SDCARD
    exit 1
}

# kill_while_running RUNNER SCRIPT KILL: runs the script, which must draw on.png once the unit is
# on, and kills the runner (SIGKILL) at a random moment of the 200 ms after that. `landed`
# counts the kills that found the runner still at work.
landed=0
kill_while_running() {
    rm -f on.png
    "$1" --card . "$2" > /dev/null 2>&1 &
    local pid=$!
    for ((w = 0; w < 6000; w++)); do
        [ -s on.png ] && break
        sleep 0.01
    done
    [ -s on.png ] || { kill -9 $pid; fail "kill $3: the unit never came on"; }
    sleep "0.$(printf '%03d' $((RANDOM % 200)))"
    kill -9 $pid
    { wait $pid; } 2>/dev/null
    [ $? -eq 137 ] && landed=$((landed + 1))
}
