// Power-on for the benchmarks and the reference presenter: a key pressed at every picture of
// power-on (the splash and the timer notices) ends it at its first frame, and the passes after
// it run with no front end. A key stored before power-on would not do: each picture clears the
// pending key as it starts.
#pragma once
#include "display/screen.h"
#include "host/core/host.h"

inline void bench_power_on()
{
    static const HostFrontEnd key_presser = {nullptr, [](bool) { host_key_click(KEY_SOFT1); }};
    static const HostFrontEnd quiet = {nullptr, nullptr};
    host_create(&key_presser);
    host_power_on();
    host_create(&quiet);
    g_key_event = 0;
}
