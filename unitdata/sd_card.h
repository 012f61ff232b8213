// Card file steps that several of the unit's files share, on top of the hal_card_* calls.
#pragma once
#include <cstdio>

bool sd_file_exists(const char *path);

// Puts the finished `temp` in the place of `path`. The card's rename never overwrites, so an old
// file steps aside to `aside` first and comes back if the new one cannot take its name. On failure
// `temp` is removed and the old file, if any, is where it was.
bool sd_file_replace(const char *temp, const char *path, const char *aside);

// Length of an open file in bytes (0 when it cannot be told); the position is kept.
long sd_file_length(FILE *f);
