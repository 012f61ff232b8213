// Output files that appear only when complete, for the tools and the headless runner alike: no
// program removes or replaces a path it did not create itself.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One output file: `write` puts the whole file into the open descriptor it is handed (the
// temporary the writer created, or the output itself where that is written through) and returns
// false, with errno where the system gave a reason, when it could not. It neither opens anything
// by name nor closes the descriptor.
struct Output {
    std::string path;
    std::function<bool(int fd)> write;
};

// An output holding `bytes`.
Output file_output(std::string path, std::string bytes);

// The next name on a chain of symbolic links: where the link `link` points, a relative target
// taken from the link's folder. Empty, with errno set, where `link` is no link.
std::string link_target(const std::string &link);

// The folder of `path`: what comes before its last '/', "/" for a name in the root, "." for a name
// without one.
std::string folder_of(const std::string &path);

// Writes all `size` bytes to `fd` at its own offset; false with errno when the system refused.
bool write_bytes(int fd, const void *bytes, size_t size);

// Syncs `folder`, so that the renames into it outlive a power cut; false with errno when it could
// not be synced.
bool sync_folder(const std::string &folder);

// Writes each output to a temporary beside it and, once every one is complete, renames them over
// their final names, so that a run that fails while writing leaves neither a partial file nor a
// mix of old and new ones (a rename refused part-way leaves the outputs before it renamed). A
// temporary is a new file under a name of its own (PATH.PID-N.part), created exclusively, owner-only
// (0600), and written through the descriptor that created it, so that no file of the user's is
// overwritten or removed, and a name swapped for a link meanwhile leads the bytes nowhere else;
// only the temporaries are removed after a failure. Before anything goes into it, a temporary
// that will replace a file takes that file's owner and group where the program may set them, its
// extended attributes (the access control list among them) and its permission bits, and a new one
// what a file made anew in its folder gets (0666 less the umask, or what the folder's default ACL
// grants); it is synced before its rename and its folder after. Hard links are split. Only "no
// such file" makes an output new: any other failure to look at its name is the output's error.
// After each rename the final name must hold the very file written: a temporary that another
// program swapped at the last moment is a failure.
//
// A symbolic link given as the output is followed and stays: where it ends at a regular file (or
// at nothing yet), the temporary is made beside that file and renamed over it. A name that
// resolves to one of this program's own open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/PID/fd/N, through any links) is written to that descriptor itself, at
// its offset and in its mode, after standard output and error are flushed, so that it follows
// what the program printed before; it has gone out when written, and a later failure cannot take
// it back. A name that ends at anything else (a device, a FIFO, another program's descriptor) is
// written through in place, never replaced or removed, and so is any name whose resolved name is
// not the very file the name given opens: as cp does, the name given is opened and truncated.
// Returns "" on success, else "cannot write PATH[: reason]" with the path as given and errno the
// reason (0 where the system gave none).
//
// `before_rename`, where given, is asked once every temporary is complete and checked, just before
// the first rename, whether the run may still put them in place (a caller's lock still held, say):
// false removes them and fails the run with its errno, nothing replaced.
std::string write_outputs(const std::vector<Output> &outputs, const std::function<bool()> &before_rename = {});

// For tests: when set, called with each temporary's name just after its creation, before anything
// goes into it, where another program that may write to the folder could swap it for a link.
extern void (*g_output_temporary_created)(const std::string &temporary);
// For tests: when set, called with each temporary's name just before its rename, after the
// writer's last look at it.
extern void (*g_output_renaming)(const std::string &temporary);

// Flushes standard output, std::cout and the C stream under it alike. False, with errno the reason,
// once a byte written to it could not go out. The first failure's reason is kept for the check at
// the program's end (check_standard_output_at_exit): the C stream drops its bytes and forgets why,
// so this is called right after writing, while errno still tells. The writer calls it before it
// writes into the program's own standard output.
bool flush_standard_output();

// Every program calls this first: a write beyond the account's file-size limit then fails with
// EFBIG and takes the program's own failure path (FILE ERROR, "File too large"), where the signal
// would end the program in the middle of a save.
void ignore_file_size_signal();
