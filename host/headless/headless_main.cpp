// efis-headless: runs the simulated unit without a window and plays a script.
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "common/output_files.h"
#include "host/core/card.h"
#include "host/headless/script.h"
#include "common/tool_io.h"

static const char kUsage[] = "usage: efis-headless [--card DIR] [SCRIPT]\n";

// A script as it comes, from a file or standard input alike: the unit plays each line as soon as
// it is read, and no more of the script than its buffer is held. A read that fails is kept with
// its reason and stops the stream (the throw only sets its bad state), so a broken pipe or a
// failing disk never passes as a shorter script and the line it cut is not played.
class ScriptSource : public std::streambuf {
public:
    explicit ScriptSource(int fd) : fd_(fd) {}
    int error = 0;

protected:
    int_type underflow() override
    {
        ssize_t n;
        do
            n = ::read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            error = errno;
            throw std::system_error(error, std::generic_category());
        }
        setg(buffer_, buffer_, buffer_ + n);
        return n == 0 ? traits_type::eof() : traits_type::to_int_type(buffer_[0]);
    }

private:
    int fd_;
    char buffer_[65536];
};

static int usage()
{
    std::cerr << kUsage;
    return 2;
}

int main(int argc, char **argv)
{
    ignore_file_size_signal();
    check_standard_output_at_exit("efis-headless");
    std::setlocale(LC_NUMERIC, "C");
    std::optional<std::string> card, script;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--card" && i + 1 < argc && *argv[i + 1])
            card = argv[++i];
        else if (a.empty() || (a.size() > 1 && a[0] == '-'))   // a script of such a name is given as ./-name
            return usage();
        else if (!script)
            script = a;
        else
            return usage();
    }
    // A card folder that is not there is a bad argument; one the system cannot look at, its error.
    std::string failure;
    if (card) {
        if (const CardFolder use = card_use_folder(*card, failure); use != CardFolder::used) {
            print_failure("efis-headless", failure);
            return use == CardFolder::not_a_folder ? usage() : 1;
        }
    }
    // One program a card: a second one on a card in use stops before the unit touches it.
    if (!card_hold(card ? *card : ".", failure)) {
        print_failure("efis-headless", failure);
        return 1;
    }
    // A card folder without its SDCARD/ is told once; the unit runs on, as with its card out.
    if (const std::string notice = card_absent_notice(card ? *card : "."); !notice.empty())
        print_failure("efis-headless", notice);
    const bool from_stdin = !script || *script == "-";
    const std::string name = from_stdin ? "<stdin>" : *script;
    const int fd = from_stdin ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        print_failure("efis-headless", "cannot read " + name + ": " + std::strerror(errno));
        return 2;
    }
    ScriptSource source(fd);
    std::istream in(&source);
    // The first read comes before the unit runs: a folder, or a script that cannot be read at all,
    // is refused rather than played as an empty script that passes.
    in.peek();
    if (!source.error) {
        script_install_front_end();
        const int status = script_run(in, name, std::cout, std::cerr);
        if (!source.error)
            return status;
    }
    print_failure("efis-headless", "cannot read " + name + ": " + std::strerror(source.error));
    return 2;
}
