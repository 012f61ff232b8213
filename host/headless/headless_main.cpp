// efis-headless: runs the simulated unit without a window and plays a script.
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "host/core/card.h"
#include "host/headless/script.h"

static int usage()
{
    std::cerr << "usage: efis-headless [--card DIR] [SCRIPT]\n";
    return 2;
}

int main(int argc, char **argv)
{
    std::setlocale(LC_NUMERIC, "C");
    std::string script;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--card" && i + 1 < argc) {
            const std::string folder = argv[++i];
            std::error_code error;
            if (!std::filesystem::is_directory(folder, error)) {
                std::cerr << "efis-headless: --card " << folder << ": not a folder\n";
                return usage();
            }
            card_set_root(folder + "/SDCARD");
        } else if (a.size() > 1 && a[0] == '-')
            return usage();
        else if (script.empty())
            script = a;
        else
            return usage();
    }
    script_install_front_end();
    if (script.empty() || script == "-")
        return script_run(std::cin, "<stdin>", std::cout, std::cerr);
    std::ifstream in(script);
    if (!in) {
        std::cerr << script << ": cannot open\n";
        return 2;
    }
    return script_run(in, script, std::cout, std::cerr);
}
