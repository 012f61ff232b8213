// How the window programs start and end, start the toolkit and learn what its platform can show.
#pragma once
#include <memory>

class QApplication;

// The whole of a window program's main: the file-size signal ignored and standard output checked
// at the end under the name `program`, then `run` (from the command line to the toolkit's end),
// then, in a build with the leak sanitizer, its check, once `run` has returned and nothing of its
// frame is left to hide a dropped block. Returns `run`'s status.
int window_program_main(const char *program, int (*run)(int argc, char **argv), int argc, char **argv);

// The toolkit's application for `program`, which takes none of the command line. The toolkit
// aborts when it can open no display; here that is a message naming the display and platform
// tried, with the toolkit's own reasons after it, and exit status 1. What the toolkit says while
// it starts is held back and printed after a good start. Numbers are then written with a decimal
// point whatever the locale the toolkit took from the environment.
std::unique_ptr<QApplication> toolkit_start(const char *program, char **argv);

// Whether the platform puts windows where someone can see them and answer a box; the offscreen
// and minimal platforms do not.
bool toolkit_shows_windows();
