// The program under another locale for the length of a test: "C", or one of the Turkish
// locales the build makes under EFIS_TEST_LOCPATH, where "i" and "I" are not one letter to
// the C library's case calls. Names must match and sort alike under each.
#pragma once
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

inline const char *const kLocalesOfNames[] = {"C", "tr_TR.UTF-8", "tr_TR.ISO-8859-9"};

class ProgramLocale {
public:
    explicit ProgramLocale(const char *name)
    {
        if (const char *path = std::getenv("LOCPATH"))
            old_locpath_ = path;
        setenv("LOCPATH", EFIS_TEST_LOCPATH, 1);
        const char *was = std::setlocale(LC_ALL, nullptr);
        old_locale_ = was ? was : "C";
        in_force_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProgramLocale()
    {
        std::setlocale(LC_ALL, old_locale_.c_str());
        if (old_locpath_)
            setenv("LOCPATH", old_locpath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    ProgramLocale(const ProgramLocale &) = delete;
    ProgramLocale &operator=(const ProgramLocale &) = delete;

    // The locale is in force; for a Turkish one, also its case rules, which part "i" from "I"
    // (without them a test under it would show nothing).
    bool in_force() const { return in_force_; }
    static bool letters_part() { return std::toupper('i') != 'I' || std::tolower('I') != 'i'; }

private:
    std::optional<std::string> old_locpath_;
    std::string old_locale_;
    bool in_force_ = false;
};
