// The settings file on the card: the raw 1288-byte image of g_settings, saved and recalled from
// MISCELLANEOUS SETUP. Both routines end on a message box that returns to g_return_screen,
// which the caller sets; they are called only while the card is present.
#pragma once

constexpr const char *SETTINGS_FILE_PATH = "SDCARD\\SETTINGS.VQ";

// Writes the record to a temporary file and puts it in place of the old one only once it is
// complete; "DONE" on success, "FILE ERROR" otherwise (the old file is then left as it was).
void cfg_save_settings_file();
// Power-on: a settings file that a power loss under earlier firmware left set aside gets its
// name back.
void cfg_settings_file_restore();
// Reads the file over the record (a short file its leading bytes, a long one its first record's
// worth), checks it and derives what depends on it; "DONE" on success, "FILE ERROR" for a
// missing, empty or unreadable file (nothing changes).
void cfg_recall_settings_file();
