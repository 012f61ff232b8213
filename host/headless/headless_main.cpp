// efis-headless: runs the simulated unit without a window and plays a script.
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "common/output_files.h"
#include "host/core/card.h"
#include "host/headless/script.h"
#include "tools/common/tool_io.h"

static const char kUsage[] = "usage: efis-headless [--card DIR] [SCRIPT]\n";

// Standard input for a script. A read that fails is kept with its reason and stops the stream
// (the throw only sets its bad state), so a broken pipe never passes as a shorter script and the
// line it cut is not played.
class StdinScript : public std::streambuf {
public:
    int error = 0;

protected:
    int_type underflow() override
    {
        ssize_t n;
        do
            n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            error = errno;
            throw std::system_error(error, std::generic_category());
        }
        setg(buffer_, buffer_, buffer_ + n);
        return n == 0 ? traits_type::eof() : traits_type::to_int_type(buffer_[0]);
    }

private:
    char buffer_[4096];
};

static int usage()
{
    std::cerr << kUsage;
    return 2;
}

int main(int argc, char **argv)
{
    ignore_file_size_signal();
    std::setlocale(LC_NUMERIC, "C");
    std::optional<std::string> card, script;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage << std::flush;
            return std::cout ? 0 : 1;
        } else if (a == "--card" && i + 1 < argc)
            card = argv[++i];
        else if (a.size() > 1 && a[0] == '-')   // a script of such a name is given as ./-name
            return usage();
        else if (!script)
            script = a;
        else
            return usage();
    }
    if (card && !card_use_folder(*card)) {
        print_failure("efis-headless", "--card " + *card + ": not a folder");
        return usage();
    }
    // One program a card: a second one on a card in use stops before the unit touches it.
    std::string held_failure;
    if (!card_hold(card ? *card : ".", held_failure)) {
        print_failure("efis-headless", held_failure);
        return 1;
    }
    if (!script || *script == "-") {
        script_install_front_end();
        StdinScript stdin_script;
        std::istream in(&stdin_script);
        const int status = script_run(in, "<stdin>", std::cout, std::cerr);
        if (stdin_script.error) {
            print_failure("efis-headless", std::string("cannot read <stdin>: ") + std::strerror(stdin_script.error));
            return 2;
        }
        return status;
    }
    // Read whole before the unit runs: a folder or an unreadable file is refused, not played as an
    // empty script that passes.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file(*script, bytes, error)) {
        print_failure("efis-headless", error);
        return 2;
    }
    script_install_front_end();
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return script_run(in, *script, std::cout, std::cerr);
}
