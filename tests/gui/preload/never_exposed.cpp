// Loaded before a window program (LD_PRELOAD) by the tests: every window of the program reads as
// never exposed, as under a compositor that never shows the panel (weston does not), on any
// machine.
#include <QWindow>

bool QWindow::isExposed() const
{
    return false;
}
