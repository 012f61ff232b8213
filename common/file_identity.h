// What makes a file its owner's, carried over to the copy that replaces it: a save by another
// user (root, for one) must leave the file readable by the same people as before.
#pragma once
#include <sys/stat.h>

// Gives the new file open at `fd` the identity of the file it will replace, `old` being the
// status of that file at `old_path`: its owner and group where the program may set them (EPERM
// is no error: a user who may not give the file away keeps it, and a group the user is not in
// stays the copy's own), its permission bits (never the set-id ones: the copy is not the old
// program) and its extended attributes, the access control list among them. Attributes that the
// folder's file system cannot hold, or that the program may not set, are left out. Call it before
// any byte goes into the copy, so that a private file never passes through a readable one.
// A mode or owner that the file system will not change (EPERM, ENOSYS, ENOTSUP: FAT or exFAT
// mounted with fixed modes, a FUSE driver without chmod or chown) stays as that file system gives
// it to every file: `fd` must be a file the program made itself. Returns 0, or -1 with errno set.
int take_file_identity(int fd, const char *old_path, const struct stat &old);

// Gives the new file open at `fd`, made owner-only (0600) in `folder`, the permission bits a file
// made anew there gets: those the folder's default ACL grants where it has one (the create has
// given the file that ACL's entries), else 0666 less the program's umask. Call it before any byte
// goes into the file; a mode the file system fixes stays, as for take_file_identity. Returns 0, or -1 with errno set.
int take_new_file_mode(int fd, const char *folder);
