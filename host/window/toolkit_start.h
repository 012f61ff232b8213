// How the window programs start the toolkit and learn what its platform can show.
#pragma once
#include <memory>

class QApplication;

// The toolkit's application for `program`, which takes none of the command line. The toolkit
// aborts when it can open no display; here that is a message naming the display and platform
// tried, with the toolkit's own reasons after it, and exit status 1. What the toolkit says while
// it starts is held back and printed after a good start. Numbers are then written with a decimal
// point whatever the locale the toolkit took from the environment.
std::unique_ptr<QApplication> toolkit_start(const char *program, char **argv);

// Whether the platform puts windows where someone can see them and answer a box; the offscreen
// and minimal platforms do not.
bool toolkit_shows_windows();
