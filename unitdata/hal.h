// Everything the firmware needs from the hardware, that is from the simulator host.
// The host installs its services in g_hal_host; with none installed the calls do nothing.
#pragma once
#include <cstdint>
#include <cstdio>

// What a create does with a file already under the name.
enum HalCreate : uint8_t { HAL_CREATE_KEEP, HAL_CREATE_EMPTY };

struct HalHost {
    void (*process_messages)();            // let clicks, ticks and serial events arrive
    void (*serial_send_byte)(uint8_t b);   // one byte out of the unit's serial port
    // What is written through the stream is not yet known to be on the card: a change is made
    // durable by card_replace (a rewrite) or card_create (a new empty file). A mode with 'x'
    // ("wbx") makes a new file and fails for a name already taken. Null with errno ENOENT only
    // for a file that is not there: any other errno is a card that failed to open it.
    FILE *(*card_open)(const char *unit_path, const char *mode);
    // Every call below that changes the card returns 0 only once the change is on it, folder
    // included; anything else is a failure to report ("FILE ERROR"), never "DONE".
    // Makes sure an empty file or an existing one is under `unit_path`: a file that is there is
    // emptied (HAL_CREATE_EMPTY) or kept as it is (HAL_CREATE_KEEP); one that is not is created
    // empty.
    int (*card_create)(const char *unit_path, HalCreate mode);
    int (*card_remove)(const char *unit_path);
    // Renames in one step that a power loss cannot split; a name that is taken in any letter
    // case is refused, never overwritten.
    int (*card_rename)(const char *from, const char *to);
    // Puts the finished copy `temp` in the place of `path` in one step that a power loss cannot
    // split; a failure to put it there leaves the original untouched.
    int (*card_replace)(const char *temp, const char *path);
    // Names of the files in a card folder whose names end in `suffix` (any case), sorted
    // case-insensitively; each name is handed to `each`, and only once the whole folder was
    // read. Returns the count; -1, and no name handed, if there is no folder or it cannot be read.
    int (*card_list)(const char *unit_dir, const char *suffix, void (*each)(const char *name, void *ctx),
                     void *ctx);
};
extern HalHost g_hal_host;

void hal_process_messages();
void hal_serial_send_byte(uint8_t b);

// Card files. Paths are the unit's own ("SDCARD\\SPLASH.MIF").
FILE *hal_card_open(const char *unit_path, const char *mode);
int hal_card_create(const char *unit_path, HalCreate mode);
int hal_card_remove(const char *unit_path);
int hal_card_rename(const char *from, const char *to);
int hal_card_replace(const char *temp, const char *path);
int hal_card_list(const char *unit_dir, const char *suffix, void (*each)(const char *name, void *ctx), void *ctx);

// Hardware hooks: the points where the unit's hardware layer stores records and timers or talks
// to its servos. This unit has no such hardware, so they do nothing.
void hal_power_on_before_calibration();
void hal_power_on_before_settings();
void hal_power_on_after_settings();    // where stored timers would come back
void hal_settings_changed();
void hal_calibration_changed();
void hal_servo_send();                 // transmit the servo command buffers
void hal_flight_record_stop();
void hal_fuel_changed();
void hal_timers_changed();             // Hobbs or maintenance timer set
void hal_timers_tick();                // airframe timer counted or set
void hal_idle_hook();                  // MIN/MAX entry changed, page changed
void hal_co_monitor_reset();           // RESET CO GUARDIAN
