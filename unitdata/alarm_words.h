// The alarm words: active and acknowledged alarms, one bit a condition. A condition that ends
// clears its bit in both words.
#pragma once
#include <cstdint>

extern uint32_t g_alarm_flags;
extern uint32_t g_alarm_ack;

enum : uint32_t {
    ALARM_RPM = 0x01,
    ALARM_MAP = 0x02,
    ALARM_OAT = 0x04,
    ALARM_VOLTS = 0x08,
    ALARM_TANK1 = 0x10,
    ALARM_TANK2 = 0x20,
    ALARM_AIRSPEED = 0x40,
    ALARM_EGT_CHT = 0x80,
    ALARM_AUX0 = 0x100,          // shifted left by the slot number, slots 0..3
    ALARM_WAYPOINT = 0x1000,
    ALARM_CO = 0x2000,
    ALARM_ROTOR = 0x8000,
    ALARM_FUEL_PRESS = 0x10000,
    ALARM_CURRENT = 0x20000,
    ALARM_SPARE = 0x40000,
    ALARM_AUTOPILOT = 0x80000,
};

inline void alarm_set(uint32_t bit)
{
    g_alarm_flags |= bit;
}

inline void alarm_clear(uint32_t bit)
{
    g_alarm_flags &= ~bit;
    g_alarm_ack &= ~bit;
}

// The sensor steps' pattern: a condition that holds raises its bit, one that ends clears it
// (callers skip this while alarms are held off).
inline void alarm_follow(uint32_t bit, bool condition)
{
    if (condition)
        alarm_set(bit);
    else
        alarm_clear(bit);
}

// A value below its low alarm or above its high alarm, each limit only while it is switched on.
inline bool alarm_outside(int64_t value, int64_t low, uint8_t low_on, int64_t high, uint8_t high_on)
{
    return (low_on == 1 && value < low) || (high_on == 1 && value > high);
}
