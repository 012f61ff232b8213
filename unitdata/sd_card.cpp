#include "unitdata/sd_card.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "unitdata/hal.h"

FILE *sd_file_open(const char *path, const char *mode, bool &missing)
{
    errno = 0;
    FILE *f = hal_card_open(path, mode);
    missing = !f && errno == ENOENT;
    return f;
}

SdLook sd_file_look(const char *path)
{
    bool missing;
    FILE *f = sd_file_open(path, "rb", missing);
    if (!f)
        return missing ? SD_FILE_MISSING : SD_FILE_UNREADABLE;
    std::fclose(f);
    return SD_FILE_THERE;
}

FILE *sd_temp_create(const char *temp)
{
    // Nothing there to remove is no failure, and a removal that failed shows in the create.
    hal_card_remove(temp);
    return hal_card_open(temp, "wbx");
}

bool sd_file_replace(const char *temp, const char *path)
{
    if (hal_card_replace(temp, path) == 0)
        return true;
    hal_card_remove(temp);
    return false;
}

bool sd_file_restore(const char *aside, const char *path)
{
    const SdLook look = sd_file_look(aside);
    if (look != SD_FILE_THERE)
        return look == SD_FILE_MISSING;
    // The card's rename never overwrites (a name taken in any letter case is refused), so an
    // original that is there stays as it is.
    return hal_card_rename(aside, path) == 0;
}

long sd_file_length(FILE *f)
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(f);
    // A length that leaves the stream elsewhere than it was is of no use to the reader.
    if (std::fseek(f, here, SEEK_SET) != 0)
        return -1;
    return end;
}

char sd_char_upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool sd_name_equal(const char *a, const char *b)
{
    for (; *a || *b; a++, b++)
        if (sd_char_upper(*a) != sd_char_upper(*b))
            return false;
    return true;
}

bool sd_name_ends_in(const char *name, const char *suffix)
{
    const size_t n = std::strlen(name), k = std::strlen(suffix);
    return n >= k && sd_name_equal(name + n - k, suffix);
}
