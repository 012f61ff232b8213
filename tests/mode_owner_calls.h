// This test program's own fchmod and fchown, which come before the C library's: a test makes
// every change of a file's mode or owner fail, as a file system that fixes them by itself does
// (FAT or exFAT mounted for everybody, a FUSE driver without chmod or chown), or watches them.
#pragma once

// The errno every fchmod and fchown fails with; 0 lets them through.
extern int g_refuse_mode_and_owner;
// How many of them were refused so.
extern int g_mode_and_owner_refusals;
// When set, called before each change that is let through (`owner` for fchown): an errno fails
// the change with it, 0 lets it go on.
extern int (*g_mode_or_owner_changing)(int fd, bool owner);
// When set, called after each fchmod that went through to the system.
extern void (*g_mode_changed)(int fd);
