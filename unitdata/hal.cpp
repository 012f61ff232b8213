/*
 * Forwards each firmware call to the service the host has put in g_hal_host. When that service
 * pointer is null, nothing is done or a failure is returned: every int-returning card call gives
 * -1, and a card open gives null with errno ENOENT, so the card reads as holding nothing.
 */
#include "unitdata/hal.h"

#include <cerrno>

HalHost g_hal_host;

void hal_process_messages()
{
    if (g_hal_host.process_messages)
        g_hal_host.process_messages();
}

void hal_serial_send_byte(uint8_t b)
{
    if (g_hal_host.serial_send_byte)
        g_hal_host.serial_send_byte(b);
}

FILE *hal_card_open(const char *unit_path, const char *mode)
{
    if (g_hal_host.card_open)
        return g_hal_host.card_open(unit_path, mode);
    // ENOENT is the errno sd_file_open takes for a file that is not there, so without a host every
    // file reads as missing rather than as a card that failed to open it.
    errno = ENOENT;   // without a card nothing is on it
    return nullptr;
}

int hal_card_create(const char *unit_path, HalCreate mode)
{
    return g_hal_host.card_create ? g_hal_host.card_create(unit_path, mode) : -1;
}

int hal_card_remove(const char *unit_path)
{
    return g_hal_host.card_remove ? g_hal_host.card_remove(unit_path) : -1;
}

int hal_card_rename(const char *from, const char *to)
{
    return g_hal_host.card_rename ? g_hal_host.card_rename(from, to) : -1;
}

int hal_card_replace(const char *temp, const char *path)
{
    return g_hal_host.card_replace ? g_hal_host.card_replace(temp, path) : -1;
}

int hal_card_list(const char *unit_dir, const char *suffix, void (*each)(const char *name, void *ctx), void *ctx)
{
    return g_hal_host.card_list ? g_hal_host.card_list(unit_dir, suffix, each, ctx) : -1;
}
