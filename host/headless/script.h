// The headless runner's script language: one command a line, '#' starts a comment.
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

// Runs a script, reading `in` a line at a time as it plays it; a stream that goes bad ends it
// without the line the failure cut (the caller reports the reason). Returns 0; or, after reporting
// the line on `err`, 2 for a line that cannot be played (a line longer than a mebibyte among them)
// and 1 for a file that cannot be written, either ending the script. Expectations that
// fail report on `err` and make the result 1 but let the script go on; so does a capture whose
// frame the script ended before, reported with its line once the script has ended. What `print`
// writes on `out` is escaped as messages are (printable_text) and flushed at once, standard output
// with it (flush_standard_output); a message quotes at most the first 200 bytes of a word of the
// script. A line ends at an LF or a CR LF.
int script_run(std::istream &in, const std::string &script_name, std::ostream &out, std::ostream &err);

// The runner's front end for the host core: frames are presented into captures, messages
// deliver queued keys.
void script_install_front_end();
