#include "unitdata/sd_card.h"

#include <cstdio>

#include "unitdata/hal.h"

bool sd_file_exists(const char *path)
{
    FILE *f = hal_card_open(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool sd_file_replace(const char *temp, const char *path, const char *aside)
{
    const bool exists = sd_file_exists(path);
    if (exists) {
        hal_card_remove(aside);   // left behind by an earlier power loss
        if (hal_card_rename(path, aside) != 0) {
            hal_card_remove(temp);
            return false;
        }
    }
    if (hal_card_rename(temp, path) != 0) {
        if (exists)
            hal_card_rename(aside, path);
        hal_card_remove(temp);
        return false;
    }
    if (exists)
        hal_card_remove(aside);
    return true;
}

long sd_file_length(FILE *f)
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end > 0 ? end : 0;
}
