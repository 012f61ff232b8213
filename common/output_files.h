// Output files that appear only when complete, for the tools and the headless runner alike: no
// program removes or replaces a path it did not create itself.
#pragma once
#include <functional>
#include <string>
#include <vector>

// One output file: `write` makes the whole file at the path it is given (a temporary, or the
// output itself where that is written through) and returns false, with errno where the system
// gave a reason, when it could not. It opens that path itself and never removes it.
struct Output {
    std::string path;
    std::function<bool(const std::string &path)> write;
};

// An output holding `bytes`.
Output file_output(std::string path, std::string bytes);

// Writes each output to a temporary beside it and, once every one is complete, renames them over
// their final names, so that a run that fails while writing leaves neither a partial file nor a
// mix of old and new ones (a rename refused part-way leaves the outputs before it renamed). A
// temporary is a new file under a name of its own (PATH.PID-N.part), so that no file of the
// user's is overwritten or removed; only the temporaries are removed after a failure.
//
// A symbolic link given as the output is followed and stays: where it ends at a regular file (or
// at nothing yet), the temporary is made beside that file and renamed over it. A path that ends
// at anything else (a device, a FIFO) is written through in place, never replaced or removed, and
// so is a path through a link to an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) and
// any path whose resolved name is not the very file the name given opens: as cp does, the name
// given is opened and truncated, so a pipe gets the bytes and a file keeps its inode. A replaced
// file keeps its permission bits, and its group where the user may set it; a new one is made
// 0666 less the umask.
// Returns "" on success, else "cannot write PATH[: reason]" with the path as given and errno the
// reason (0 where the system gave none).
std::string write_outputs(const std::vector<Output> &outputs);

// Every program calls this first: a write beyond the account's file-size limit then fails with
// EFBIG and takes the program's own failure path (FILE ERROR, "File too large"), where the signal
// would end the program in the middle of a save.
void ignore_file_size_signal();
