// Card file steps and name comparisons that several of the unit's files share, on top of the
// hal_card_* calls.
#pragma once
#include <cstdint>
#include <cstdio>

// A card file that is not there is the only "no file": any other failure to open it, to learn
// its length or to read what it promised is a failure, and nothing is written on what was not
// read.

// Opens a card file; on failure `missing` tells a file that is not there from a card that
// failed to open it.
FILE *sd_file_open(const char *path, const char *mode, bool &missing);

enum SdLook : uint8_t { SD_FILE_THERE, SD_FILE_MISSING, SD_FILE_UNREADABLE };
SdLook sd_file_look(const char *path);

// A new, empty temporary copy under `temp`, open for writing. A copy left there by a save the
// power cut short is removed first; the copy is then created new, so that whatever takes the
// name in between (a link, another file) fails the create and is never written through. Null
// on failure.
FILE *sd_temp_create(const char *temp);

// Puts the finished `temp` in the place of `path` in one step, so that a power loss leaves the
// whole old file or the whole new one. On failure `temp` is removed and the old file, if any, is
// as it was.
bool sd_file_replace(const char *temp, const char *path);

// Earlier firmware replaced a file in two steps, the original first set aside as `aside`; a
// power loss between them left the card without the original. The aside copy, a whole earlier
// version, takes back the original's name when that is free. True when no aside copy waits for
// `path` any more: none is there, or it has its name back; false while one is there that could
// not be given back, or the card cannot tell.
bool sd_file_restore(const char *aside, const char *path);

// Length of an open file in bytes, -1 when it cannot be told; the position is kept.
long sd_file_length(FILE *f);

// The card finds names in any letter case, so the unit compares them so too: letters a..z in
// upper case, every other character unchanged.
char sd_char_upper(char c);
bool sd_name_equal(const char *a, const char *b);
bool sd_name_ends_in(const char *name, const char *suffix);
