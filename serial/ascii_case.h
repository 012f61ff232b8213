// Letter case of names and texts the serial component compares (settings keys and sections,
// port names, the data packet's start and stop strings, setting texts), and of the card folder's
// names as the host matches and lists them: only the ASCII letters fold, as the unit folds them,
// the same under every locale. The C library's case calls follow the locale, and under a
// Turkish one "i" and "I" are not one letter.
#pragma once
#include <string>

char ascii_upper(char c);
bool ascii_same_letter(char a, char b);
bool ascii_equal(const std::string &a, const std::string &b);
// `s` begins with `prefix` in any letter case.
bool ascii_starts_with(const std::string &s, const std::string &prefix);
// Order of names folded to upper case, then byte by byte, so that names equal but for their
// letter case still come in one order.
bool ascii_less(const std::string &a, const std::string &b);
