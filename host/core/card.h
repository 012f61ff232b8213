// The unit's memory card: a folder on the PC. Unit paths ("SDCARD\\INFOPAGE\\A.MIF") map onto
// the card folder with '/' separators and case-insensitive names.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// The folder that plays "SDCARD\"; by default "SDCARD" under the working directory.
void card_set_root(const std::string &folder);
const std::string &card_root();

// Host path of a unit path: each component matched case-insensitively against what exists,
// a component that does not exist is kept as written. Empty when the path is not on the card.
std::string card_host_path(const char *unit_path);

FILE *card_open(const char *unit_path, const char *mode);
int card_remove(const char *unit_path);
int card_rename(const char *from, const char *to);      // refuses to overwrite; 0 on success
std::vector<std::string> card_list(const char *unit_dir, const char *suffix);

// Installs the card functions as the firmware's hal services.
void card_install_hal();
