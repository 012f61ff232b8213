// How the window programs start the toolkit and learn what its platform can show.
#pragma once
#include <memory>

class QApplication;

// The toolkit's application for `program`, which takes none of the command line. The toolkit
// aborts when it can open no display; here that is a message naming the display and platform
// tried, with the toolkit's own reasons after it, and exit status 1. What the toolkit says while
// it starts is held back and printed after a good start.
std::unique_ptr<QApplication> toolkit_start(const char *program, char **argv);

// Ends the toolkit once the program's windows are gone, and returns `status`: the application
// goes, closing the display and the driver's threads with it. In a build with the leak
// sanitizer its check runs here, while the only thread left (the toolkit's session-bus thread)
// waits idle, rather than among the exit handlers, where the toolkit ends that thread.
int toolkit_end(std::unique_ptr<QApplication> app, int status);

// Whether the platform puts windows where someone can see them and answer a box; the offscreen
// and minimal platforms do not.
bool toolkit_shows_windows();
