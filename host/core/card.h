// The unit's memory card: a folder on the PC. Unit paths ("SDCARD\\INFOPAGE\\A.MIF") map onto
// the card folder with '/' separators and names in any letter case.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "unitdata/hal.h"

// The folder that plays "SDCARD\"; by default "SDCARD" under the working directory.
void card_set_root(const std::string &folder);
const std::string &card_root();
// Makes `folder`, given with --card, the card: the unit's "SDCARD\" is its SDCARD subfolder, which
// may not exist yet. Otherwise the root stays as it was and `failure` says why, the name quoted
// as given: "--card 'DIR': not a folder" for a name that is not there or no folder (a bad
// argument), "--card 'DIR': REASON" for one the system cannot look at (EIO, EACCES).
enum class CardFolder { used, not_a_folder, unreadable };
CardFolder card_use_folder(const std::string &folder, std::string &failure);

// Host path of a unit path. Each component is the name that exists exactly as written; where
// none does, a name in another letter case (ASCII letters folded, the same under every locale;
// of case twins the first in listing order); where neither exists, it is kept as written.
// Empty when the path is not on the card.
std::string card_host_path(const char *unit_path);

// The file under `unit_path` as a stream of the stdio `mode`. A mode that writes never follows a
// link at the name (ELOOP), and one with 'x' ("wbx") creates the file and fails with EEXIST for
// a name already taken, a link included: the bytes written go into the file this open made,
// which is created private (0600) and takes the identity of the file it replaces in card_replace.
// The layer holds that file open until card_replace has put it in place, or card_remove gives it
// up, so that no file another program puts at its name can take its place or its inode number.
// 'w' without 'x' never empties a file that is there: it makes a new one in its place as
// card_create does. A file the open made and cannot give a stream for is removed again, that file
// only: another program's put at the name meanwhile stays. Null with errno ENOENT only for a file
// that is not there; any other failure keeps its own errno.
FILE *card_open(const char *unit_path, const char *mode);
// An empty file under `unit_path`, or the one there kept as it is unless `mode` empties it; the
// file and then its folder synced, so that 0 means the file is on the card. A failure of a sync
// leaves the file there, not known to be kept. A file there that `mode` empties is never emptied
// through: an empty file made beside it (NAME.TMP, whatever is under that name removed first)
// takes its place as card_replace puts a copy, so that its other hard links keep their bytes. A
// link at the name is refused (ELOOP), as for card_open's writing modes: nothing it points at is
// emptied or made.
int card_create(const char *unit_path, HalCreate mode);
// Removes the file and syncs its folder: 0 once the removal is on the card; a save's copy removed
// is given up, removed or not. A failure of only the folder's sync leaves the file gone from the
// folder, not known to be gone from the card.
int card_remove(const char *unit_path);
// Gives `from` the name `to` in one step (renameat2 with RENAME_NOREPLACE, or where the file
// system refuses that flag a look that the name is free and rename(2)), then syncs the folder:
// at every instant the file has one of its two names. A name already taken, in any letter case,
// is refused and nothing is overwritten. 0 on success; as with card_replace, a failure of only
// the folder's sync leaves the file under its new name, not known to be kept.
int card_rename(const char *from, const char *to);
// Puts the finished copy `temp` in the place of `path` in one step (the copy given the original's
// owner and group where the user may set them, its permission bits and extended attributes, the
// access control list among them; where there is no original yet, the mode of a file made new,
// 0666 less the umask or what the folder's default ACL grants), then synced, renamed over the
// original whatever its letter case, the folder synced): at every instant the card holds the
// whole old file or the whole new one. Of case twins, the original is the one named exactly as
// `path`. The file finished and renamed is the one card_open made under that name, through the
// descriptor held since (a `temp` the layer did not make is opened once, never through a link):
// another program's link or file in its place, or a hard link made to it, is refused and nothing
// is renamed; one that another program swaps for its own between that check and the rename is
// found under `path` after it (device, inode and type), and the replace fails (EEXIST) with what
// the rename put there. 0 on success. A failure before the rename leaves the original untouched;
// when only the folder's sync failed, the new file has the name, not known to be kept.
int card_replace(const char *temp, const char *path);

// Power loss for tests: after `operations` more card operations (open, create and the syncs
// after it, remove and rename and the folder sync after each, replace, list) every one fails, as
// on a unit whose power has gone; a negative count lets them all through again.
// card_operations() counts the operations since the last call.
void card_stop_after(long operations);
long card_operations();

// For tests: renames as on a file system that refuses RENAME_NOREPLACE (FAT through FUSE).
void card_refuse_noreplace(bool refuse);
// For tests: called with the host path of each file the layer makes for a save or to make a file
// anew (a save's copy, NAME.TMP) right after its create, before anything else is done with it.
extern void (*g_card_file_made)(const std::string &host_path);

// The card layer's one sync step (fsync of a file's bytes or of a folder's entries), which every
// operation that calls a change done goes through. For tests: the syncs of files or of folders
// fail from now on (EIO), as on a card that cannot keep what it is given; none lets them through
// again. card_syncs counts the syncs of that kind asked for since the program started.
enum class CardSync { none, files, folders };
void card_fail_syncs(CardSync which);
long card_syncs(CardSync which);

// A worn or loosened card for tests: calls on the file, or for `list` the folder, whose last
// name is `name` (any letter case) fail with `error`. For open, length (a seek to the end),
// seek (to a position) and read, the call fails after `after` such calls went through, and so
// do the `times` - 1 calls after it; a stream with a fault armed at its open reads a byte a
// call, so that `after` counts the bytes read before the failing one. For list, `times`
// listings each fail after `after` entries. For rename, renames of the file (its name before
// the rename) fail as opens do. card_fail_calls_clear lets every call through again.
enum class CardCall { open, length, seek, read, list, rename };
void card_fail_call(const char *name, CardCall call, int error, int after = 0, int times = 1);
void card_fail_calls_clear();

// Installs the card functions as the firmware's hal services.
void card_install_hal();

// One program a card: holds `folder` (the folder that holds SDCARD/, "." for the working
// directory) for as long as the program runs, with locks the system drops when it ends or is
// killed. False, with `failure` naming the folder, when another program holds it or it cannot be
// held; the caller then stops before it touches the card.
bool card_hold(const std::string &folder, std::string &failure);
// For tests: lets go of what card_hold holds.
void card_release();

// How messages name the card folder `folder` ("." for the working directory): as given, but the
// working directory by its full path.
std::string card_folder_shown(const std::string &folder);

// "" when `folder` holds a folder SDCARD/; else what the program tells at its start before the
// unit runs without its card ("no SDCARD folder in DIR: the unit runs without its card"), naming a
// folder there whose name is SDCARD in another letter case.
std::string card_absent_notice(const std::string &folder);
