// Every tool answers bad input with a message and exit status 1 (bad data, unreadable input,
// output that cannot be written) or the usage and exit status 2 (bad command line), never an
// abort, and leaves no output file behind, not even a partial one. --help and -h print the usage
// and exit with 0; a file whose name begins with '-' is given as ./-name. No tool writes control
// bytes to the terminal, and none calls the package manager. An output that fails keeps the file
// that was there, and a link given as an output stays, pointing where it pointed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/turkish_locale.h"

namespace fs = std::filesystem;

namespace {

const char kOldContents[] = "old contents\n";
constexpr uid_t kNobody = 65534;   // the user nobody, and the group of its own (nogroup)
const char kB612[] = "/usr/share/fonts/opentype/b612";
// A python3 that the user nobody may run, where the configured one may sit under a private home
// (pyenv's under /root).
const char kSystemPython[] = "/usr/bin/python3";
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
const char kPngEnd[] = "IEND\xae\x42\x60\x82";   // the last chunk, with its check sum

// What the icon script writes into out/: a file for each picture of menus/images.
std::vector<std::string> icon_outputs()
{
    std::vector<std::string> made;
    for (const auto &e : fs::directory_iterator(fs::path(EFIS_SOURCE_DIR) / "menus/images"))
        if (e.path().extension() == ".mif")
            made.push_back("out/" + e.path().filename().string());
    std::sort(made.begin(), made.end());
    return made;
}

// A name or a field holding what a terminal would act on (ESC starting a colour, BEL, DEL, the C1
// control NEL) and what is no UTF-8 (a byte never used, an overlong NUL, a surrogate, U+110000, a
// character cut short), beside a backslash and an e acute; and how a message shows it.
#define CONTROLS "\x1b[31m\x07\x7f\xc2\x85\xff\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82\\\xc3\xa9"
#define CONTROLS_SHOWN \
    "\\x1b[31m\\x07\\x7f\\xc2\\x85\\xff\\xc0\\x80\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xe2\\x82\\\\\xc3\xa9"

// Runner scripts that write where no file can be made, and one with a bad line; scripts that
// write each kind of file to out/old (in the cases an existing file, or a link); and one that
// shoots out/link.png.
const std::pair<const char *, const char *> kScripts[] = {
    {"shot.run", "shot nocard/s.png\n"},
    {"capture.run", "capture 1 nocard/c.png\npower-on\n"},
    {"frame.run", "frame nocard/f.raw\n"},
    {"settings.run", "settings nocard/s.raw\n"},
    {"bad.run", "shot\n"},
    {"shot-old.run", "power-on\nshot out/old\n"},
    {"capture-old.run", "capture 1 out/old\npower-on\n"},
    {"capture-frame-old.run", "capture-frame 1 out/old\npower-on\n"},
    {"frame-old.run", "frame out/old\n"},
    {"settings-old.run", "settings out/old\n"},
    {"shot-link.run", "shot out/link.png\n"},
    {"shot-between-prints.run", "print Caption\nshot /dev/stdout\nprint Caption\n"},
    {"shot-fd3.run", "shot /dev/fd/3\n"},
    {"print-frame.run", "print Shape1\nframe out/f.raw\n"},
};

// A script of 200 prints, 2800 bytes of answers.
std::string two_hundred_prints()
{
    std::string script;
    for (int i = 0; i < 200; i++)
        script += "print Shape1\n";
    return script;
}

struct Case {
    const char *what;
    std::vector<std::string> command;   // a tool of build/bin (or the icon script) and its arguments
    int status;
    const char *message;                // part of what the tool prints: on standard output when the
                                        // status is 0, else on standard error
    const char *list_line = nullptr;    // "navdata.txt: LINE" appended to that list of the sample's
    std::vector<std::string> seeds = {};   // in out/: "NAME/" a folder, "NAME" a file of kOldContents,
                                           // "NAME->TARGET" a symbolic link; "{pid}" in a name is the
                                           // tool's process id, "{full}" as a target a device that
                                           // refuses every write with ENOSPC
    std::vector<std::string> made = {};    // the files a good run makes or replaces; nothing else changes
    long size_limit = 0;                   // when not 0, the largest file the tool may write (bytes)
    unsigned seed_mode = 0;                // when not 0, the permission bits of the seeds that are files,
                                           // which the files made in their place keep, group included
    bool by_nobody = false;                // run by the user nobody (the tests run as root; else the case
                                           // is left out), whose out/ and seeds are, the seeds in the group
                                           // root, which nobody is not in: the files made in their place
                                           // keep their mode and take nobody's own group
};

// Paths are relative to the scratch folder, which holds out/ (empty but for the seeds), lists/ (a
// copy of the sample lists), damaged.mif, cut.png (the head of a PNG), dir/ (with a folder
// dir/navdata.txt), fonts/ (B612's Bold beside a Regular of kOldContents), the runner scripts of
// kScripts and nothing else. {src} is the source tree, {b612} Debian's B612 fonts.
const Case kCases[] = {
    // navdbgen: each field that does not fit the record names the file, line and field.
    {"a latitude that is not a number", {"navdbgen", "lists", "out"}, 1,
     "lists/navdata.txt:30: latitude \"abc\"", "navdata.txt: ZZXD | TEXTNUM | 1 | abc | 8.4102 | 1420"},
    {"an elevation beyond the record's", {"navdbgen", "lists", "out"}, 1,
     "lists/navdata.txt:30: elevation \"99999999999\"", "navdata.txt: ZZXD | TEXTNUM | 1 | 47.1 | 8.4 | 99999999999"},
    {"an elevation in part feet", {"navdbgen", "lists", "out"}, 1, "lists/navdata.txt:30: elevation \"1420.5\"",
     "navdata.txt: ZZXD | TEXTNUM | 1 | 47.1 | 8.4 | 1420.5"},
    {"a latitude beyond 90", {"navdbgen", "lists", "out"}, 1, "lists/navdata.txt:30: latitude \"90.5\"",
     "navdata.txt: ZZXD | TEXTNUM | 1 | 90.5 | 8.4 | 1420"},
    {"a longitude beyond 180", {"navdbgen", "lists", "out"}, 1, "lists/navdata.txt:30: longitude \"-180.01\"",
     "navdata.txt: ZZXD | TEXTNUM | 1 | 47.1 | -180.01 | 1420"},
    {"a number with text after it", {"navdbgen", "lists", "out"}, 1, "lists/navdata.txt:30: longitude \"8.4E\"",
     "navdata.txt: ZZXD | TEXTNUM | 1 | 47.1 | 8.4E | 1420"},
    {"a type beyond the type names", {"navdbgen", "lists", "out"}, 1, "lists/navdata.txt:30: type \"26\"",
     "navdata.txt: ZZXD | TEXTNUM | 26 | 47.1 | 8.4 | 1420"},
    {"a short name of seven letters", {"navdbgen", "lists", "out"}, 1, "lists/navdata.txt:30: short name",
     "navdata.txt: ZZXDEFG | TEXTNUM | 1 | 47.1 | 8.4 | 1420"},
    {"a line of five fields", {"navdbgen", "lists", "out"}, 1, "lists/navdata.txt:30: 5 fields",
     "navdata.txt: ZZXD | TEXTNUM | 1 | 47.1 | 8.4"},
    {"a bad waypoint line writes no nav database either", {"navdbgen", "lists", "out"}, 1,
     "lists/waypoints.txt:6: elevation \"high\"", "waypoints.txt: CAMP | CAMP | 0 | 47.1 | 8.4 | high"},
    {"a failed run keeps the card's old file", {"navdbgen", "lists", "out"}, 1, "latitude \"abc\"",
     "navdata.txt: ZZXD | TEXTNUM | 1 | abc | 8.4102 | 1420", {"NAVIDATA.EWD"}},
    {"a missing list folder", {"navdbgen", "nolists", "out"}, 1, "cannot read nolists/navdata.txt"},
    {"a list that is a folder", {"navdbgen", "dir", "out"}, 1, "cannot read dir/navdata.txt: Is a directory"},
    {"a missing card folder", {"navdbgen", "lists", "nocard"}, 1, "cannot write nocard/NAVIDATA.EWD"},
    {"navdbgen without its card folder", {"navdbgen", "lists"}, 2, "usage: navdbgen"},

    // font-sheet: a scale of 1 to 8, a frame of 0 to 6.
    {"a scale that is not a number", {"font-sheet", "out/s.png", "abc"}, 2, "usage: font-sheet"},
    {"a scale of 0", {"font-sheet", "out/s.png", "0"}, 2, "usage: font-sheet"},
    {"a negative scale", {"font-sheet", "out/s.png", "-3"}, 2, "usage: font-sheet"},
    {"a scale of 9", {"font-sheet", "out/s.png", "9"}, 2, "usage: font-sheet"},
    {"a frame beyond the last", {"font-sheet", "out/s.png", "2", "99"}, 2, "usage: font-sheet"},
    {"a frame of -1", {"font-sheet", "out/s.png", "2", "-1"}, 2, "usage: font-sheet"},
    {"a frame with text after it", {"font-sheet", "out/s.png", "2", "3x"}, 2, "usage: font-sheet"},
    {"font-sheet with too many arguments", {"font-sheet", "out/s.png", "2", "3", "4"}, 2, "usage: font-sheet"},
    {"a sheet into a missing folder", {"font-sheet", "nocard/s.png"}, 1, "cannot write nocard/s.png"},

    // MIF tools.
    {"a damaged image makes no picture", {"mif-view", "damaged.mif", "out/v.png"}, 1,
     "damaged.mif: ends inside a packet in row 0"},
    {"a missing image", {"mif-view", "missing.mif", "out/v.png"}, 1, "cannot read missing.mif"},
    {"an image that is a folder", {"mif-view", "dir", "out/v.png"}, 1, "cannot read dir: Is a directory"},
    {"mif-view without its picture", {"mif-view", "damaged.mif"}, 2, "usage: mif-view"},
    {"a picture that is not a PNG", {"mif-encode", "{src}/README.md", "out/x.mif"}, 1,
     "README.md as PNG: Not a PNG file"},
    {"a picture cut short", {"mif-encode", "cut.png", "out/x.mif"}, 1,
     "cannot read cut.png as PNG: read beyond end of data"},
    {"a missing picture", {"mif-encode", "nofile.png", "out/x.mif"}, 1, "cannot read nofile.png as PNG: No such file"},
    {"a picture that is a folder", {"mif-encode", "dir", "out/x.mif"}, 1, "cannot read dir as PNG: Is a directory"},
    {"an image into a missing folder", {"mif-encode", "{src}/tools/splashgen/splash.png", "nocard/x.mif"}, 1,
     "cannot write nocard/x.mif"},
    {"a damaged image stops the embedding", {"mif-embed", "out", "images.h", "damaged.mif"}, 1,
     "damaged.mif: ends inside a packet"},
    {"a missing image to embed", {"mif-embed", "out", "images.h", "missing.mif"}, 1, "cannot read missing.mif"},
    {"a header name without .h", {"mif-embed", "out", "images", "damaged.mif"}, 2, "usage: mif-embed"},

    // Generators: missing fonts, and outputs that cannot all be written leave none.
    {"fonts from a missing folder", {"fontgen", "nofonts", "out"}, 1,
     "cannot read nofonts/B612-Regular.otf: No such file"},
    {"a font file that is no font, with FreeType's reason", {"fontgen", "out", "out"}, 1,
     "cannot open out/B612-Regular.otf as a font: invalid stream operation\n", nullptr,
     {"B612-Regular.otf", "B612-Bold.otf"}},
    {"the last font table blocked by a folder", {"fontgen", "{b612}", "out"}, 1,
     "cannot write out/fonts_fixed.cpp: Is a directory", nullptr, {"fonts_fixed.cpp/"}},
    {"fontgen without its output folder", {"fontgen", "{b612}"}, 2, "usage: fontgen"},
    {"a splash from a missing font folder", {"splash-gen", "nofonts", "out/s.png"}, 1,
     "cannot read nofonts/B612-Bold.otf: No such file"},
    {"a splash font that is no font, with FreeType's reason", {"splash-gen", "out", "out/s.png"}, 1,
     "cannot open out/B612-Bold.otf as a font: invalid stream operation\n", nullptr, {"B612-Bold.otf"}},
    {"a splash whose Regular is no font makes no picture", {"splash-gen", "fonts", "out/s.png"}, 1,
     "cannot open fonts/B612-Regular.otf as a font: invalid stream operation\n"},
    {"splash-gen without its picture", {"splash-gen", "{b612}"}, 2, "usage: splash-gen"},
    {"the last info page blocked by a folder", {"infopage-gen", "out"}, 1, "cannot write out/Codes.png: Is a directory",
     nullptr, {"Codes.png/"}},
    {"info pages into a missing folder", {"infopage-gen", "nocard"}, 1, "cannot write nocard/VSPEEDS.png"},
    {"infopage-gen without its folder", {"infopage-gen"}, 2, "usage: infopage-gen"},
    {"thermocouple tables into a missing folder", {"thermocouple-gen", "nocard/t.cpp"}, 1, "cannot write nocard/t.cpp"},
    {"thermocouple-gen with two outputs", {"thermocouple-gen", "out/t.cpp", "out/u.cpp"}, 2, "usage: thermocouple-gen"},
    {"a face picture into a missing folder", {"facegen", "nocard/f.jpg"}, 1, "cannot write nocard/f.jpg"},
    {"facegen without its picture", {"facegen"}, 2, "usage: facegen"},
    {"menu icons into a path below a file", {"menu_icons_gen.py", "damaged.mif/icons"}, 1,
     "cannot write damaged.mif/icons/msg_icon.mif: Not a directory"},
    {"menu icons into a missing folder, which is not made", {"menu_icons_gen.py", "nocard"}, 1,
     "menu_icons_gen.py: cannot write nocard/msg_icon.mif: No such file or directory"},
    {"menu icons with two folders", {"menu_icons_gen.py", "out", "more"}, 2, "usage: tools/menu_icons_gen.py"},
    {"menu icons into an empty folder name", {"menu_icons_gen.py", ""}, 2, "usage: tools/menu_icons_gen.py"},

    // The headless runner refuses a card folder that is not there, as the window does.
    {"the runner with a missing card folder", {"efis-headless", "--card", "nocard", "-"}, 2,
     "efis-headless: --card 'nocard': not a folder"},
    {"the runner with a card that is a file", {"efis-headless", "--card", "damaged.mif", "-"}, 2,
     "efis-headless: --card 'damaged.mif': not a folder"},
    {"the runner with a card below a file", {"efis-headless", "--card", "damaged.mif/card", "-"}, 2,
     "efis-headless: --card 'damaged.mif/card': not a folder"},
    {"the runner quotes a card name's control bytes escaped",
     {"efis-headless", "--card", "no\x1b[2J\x07" "card", "-"}, 2,
     "efis-headless: --card 'no\\x1b[2J\\x07card': not a folder"},
    {"the runner quotes a card name of a blank", {"efis-headless", "--card", " ", "-"}, 2,
     "efis-headless: --card ' ': not a folder"},
    // A card folder the system cannot look at is a file error with its reason, not a bad argument:
    // the scratch folder lies in one private to root.
    {"the runner with a card folder it may not look at", {"efis-headless", "--card", "../scratch", "-"}, 1,
     "efis-headless: --card '../scratch': Permission denied\n", nullptr, {}, {}, 0, 0, true},
    // ... and a script that it cannot read.
    {"the runner with a script that is a folder", {"efis-headless", "dir"}, 2,
     "efis-headless: cannot read dir: Is a directory"},
    {"the runner with a missing script", {"efis-headless", "missing.run"}, 2,
     "efis-headless: cannot read missing.run: No such file"},
    {"the runner takes ./-name for a script", {"efis-headless", "./-missing.run"}, 2,
     "efis-headless: cannot read ./-missing.run"},
    {"the runner quotes a script name's control bytes escaped", {"efis-headless", "mis\x1b]0;x\x07sing.run"}, 2,
     "efis-headless: cannot read mis\\x1b]0;x\\x07sing.run: No such file"},

    // No name and no field of a file reaches the terminal with its control bytes.
    {"a list folder's name", {"navdbgen", CONTROLS, "out"}, 1,
     "navdbgen: cannot read " CONTROLS_SHOWN "/navdata.txt: No such file"},
    {"a list's name before its line", {"navdbgen", "out/" CONTROLS, "out"}, 1,
     "navdbgen: out/" CONTROLS_SHOWN "/navdata.txt:1: 1 fields", nullptr, {CONTROLS "/", CONTROLS "/navdata.txt"}},
    {"a latitude that would clear the screen", {"navdbgen", "lists", "out"}, 1,
     "navdbgen: lists/navdata.txt:30: latitude \"4\\x1b[2J" CONTROLS_SHOWN "7.0\"",
     "navdata.txt: ZZXD | TEXTNUM | 1 | 4\x1b[2J" CONTROLS "7.0 | 8.4 | 1420"},
    {"a card folder's name", {"navdbgen", "lists", CONTROLS}, 1,
     "navdbgen: cannot write " CONTROLS_SHOWN "/NAVIDATA.EWD"},
    {"a sheet's name", {"font-sheet", CONTROLS "/s.png"}, 1, "font-sheet: cannot write " CONTROLS_SHOWN "/s.png"},
    {"a missing image's name", {"mif-view", CONTROLS ".mif", "out/v.png"}, 1,
     "mif-view: cannot read " CONTROLS_SHOWN ".mif: No such file"},
    {"a damaged image's name", {"mif-view", "out/" CONTROLS ".mif", "out/v.png"}, 1,
     "mif-view: out/" CONTROLS_SHOWN ".mif: size ", nullptr, {CONTROLS ".mif"}},
    {"a view's name", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", CONTROLS "/v.png"}, 1,
     "mif-view: cannot write " CONTROLS_SHOWN "/v.png"},
    {"a missing picture's name", {"mif-encode", CONTROLS ".png", "out/x.mif"}, 1,
     "mif-encode: cannot read " CONTROLS_SHOWN ".png as PNG: No such file"},
    {"an encoded image's name", {"mif-encode", "{src}/tools/splashgen/splash.png", CONTROLS "/x.mif"}, 1,
     "mif-encode: cannot write " CONTROLS_SHOWN "/x.mif"},
    {"a missing image's name to embed", {"mif-embed", "out", "images.h", CONTROLS ".mif"}, 1,
     "mif-embed: cannot read " CONTROLS_SHOWN ".mif: No such file"},
    {"a damaged image's name to embed", {"mif-embed", "out", "images.h", "out/" CONTROLS ".mif"}, 1,
     "mif-embed: out/" CONTROLS_SHOWN ".mif: size ", nullptr, {CONTROLS ".mif"}},
    {"an embedding folder's name", {"mif-embed", CONTROLS, "images.h"}, 1,
     "mif-embed: cannot write " CONTROLS_SHOWN "/images.cpp"},
    {"a font folder's name", {"fontgen", CONTROLS, "out"}, 1,
     "fontgen: cannot read " CONTROLS_SHOWN "/B612-Regular.otf: No such file"},
    {"a splash font folder's name", {"splash-gen", CONTROLS, "out/s.png"}, 1,
     "splash-gen: cannot read " CONTROLS_SHOWN "/B612-Bold.otf: No such file"},
    {"a splash picture's name", {"splash-gen", "{b612}", CONTROLS "/s.png"}, 1,
     "splash-gen: cannot write " CONTROLS_SHOWN "/s.png"},
    {"an info page folder's name", {"infopage-gen", CONTROLS}, 1,
     "infopage-gen: cannot write " CONTROLS_SHOWN "/VSPEEDS.png"},
    {"a thermocouple table's name", {"thermocouple-gen", CONTROLS "/t.cpp"}, 1,
     "thermocouple-gen: cannot write " CONTROLS_SHOWN "/t.cpp"},
    {"a face picture's name", {"facegen", CONTROLS "/f.jpg"}, 1, "facegen: cannot write " CONTROLS_SHOWN "/f.jpg"},
    {"a menu icon folder's name", {"menu_icons_gen.py", CONTROLS}, 1,
     "menu_icons_gen.py: cannot write " CONTROLS_SHOWN "/msg_icon.mif: No such file"},

    // The package installer takes no file name.
    {"the installer with an argument", {"ensure-packages.sh", "x"}, 2, "usage: tools/ensure-packages.sh"},
    // Nor does the test script, which builds nothing when its command line is wrong.
    {"the test script with an argument", {"./test.sh", "x"}, 2, "usage: ./test.sh"},
    // The run script tells its own usage, not the simulator's, before it installs or builds
    // anything; its other arguments are the simulator's.
    {"the run script asked for its usage", {"./run.sh", "--help"}, 0, "usage: ./run.sh"},
    {"the run script asked for its usage after the simulator's options", {"./run.sh", "--developer-tools", "-h"}, 0,
     "usage: ./run.sh"},

    // The presenters' comparison takes whole seconds and rounds from 1, and no more.
    {"seconds that are no number", {"bench/compare_presenters.sh", "abc"}, 2, "usage: bench/compare_presenters.sh"},
    {"negative rounds", {"bench/compare_presenters.sh", "1", "-1"}, 2, "usage: bench/compare_presenters.sh"},
    {"a comparison of no seconds", {"bench/compare_presenters.sh", "0"}, 2, "usage: bench/compare_presenters.sh"},
    {"a third argument", {"bench/compare_presenters.sh", "1", "1", "1"}, 2, "usage: bench/compare_presenters.sh"},

    // The runner: a file it cannot write stops the script with status 1, a bad line with 2.
    {"a shot into a missing folder", {"efis-headless", "shot.run"}, 1,
     "shot.run:1: cannot write nocard/s.png: No such file"},
    {"a capture into a missing folder", {"efis-headless", "capture.run"}, 1,
     "capture.run:1: cannot write nocard/c.png: No such file"},
    {"a raw frame into a missing folder", {"efis-headless", "frame.run"}, 1,
     "frame.run:1: cannot write nocard/f.raw: No such file"},
    {"the settings into a missing folder", {"efis-headless", "settings.run"}, 1,
     "settings.run:1: cannot write nocard/s.raw: No such file"},
    {"a shot without its file", {"efis-headless", "bad.run"}, 2, "bad.run:1: wrong number of arguments"},

    // An output that is a link to a device that refuses writes is written through: the write fails
    // with the system's reason, and the link stays, pointing where it pointed.
    {"a shot into a link to a full device", {"efis-headless", "shot-old.run"}, 1,
     "shot-old.run:2: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"a capture into a link to a full device", {"efis-headless", "capture-old.run"}, 1,
     "capture-old.run:1: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"a raw capture into a link to a full device", {"efis-headless", "capture-frame-old.run"}, 1,
     "capture-frame-old.run:1: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"a raw frame into a link to a full device", {"efis-headless", "frame-old.run"}, 1,
     "frame-old.run:1: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"the settings into a link to a full device", {"efis-headless", "settings-old.run"}, 1,
     "settings-old.run:1: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"a view into a link to a full device", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, 1,
     "mif-view: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"a sheet into a link to a full device", {"font-sheet", "out/old", "1", "0"}, 1,
     "font-sheet: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"a splash into a link to a full device", {"splash-gen", "{b612}", "out/old"}, 1,
     "splash-gen: cannot write out/old: No space left on device", nullptr, {"old->{full}"}},
    {"an info page into a link to a full device", {"infopage-gen", "out"}, 1,
     "infopage-gen: cannot write out/VSPEEDS.png: No space left on device", nullptr, {"VSPEEDS.png->{full}"}},
    {"menu icons into a link to a full device", {"menu_icons_gen.py", "out"}, 1,
     "menu_icons_gen.py: cannot write out/msg_icon.mif: No space left on device", nullptr, {"msg_icon.mif->{full}"}},
    // A runner's write that fails part-way (the file grows beyond what the system allows) keeps the
    // file that was there whole, as a tool's does.
    {"a failed shot keeps the old file", {"efis-headless", "shot-old.run"}, 1,
     "shot-old.run:2: cannot write out/old: File too large", nullptr, {"old"}, {}, 1024},
    {"a failed capture keeps the old file", {"efis-headless", "capture-old.run"}, 1,
     "capture-old.run:1: cannot write out/old: File too large", nullptr, {"old"}, {}, 1024},
    {"a failed raw capture keeps the old file", {"efis-headless", "capture-frame-old.run"}, 1,
     "capture-frame-old.run:1: cannot write out/old: File too large", nullptr, {"old"}, {}, 1024},
    {"a failed raw frame keeps the old file", {"efis-headless", "frame-old.run"}, 1,
     "frame-old.run:1: cannot write out/old: File too large", nullptr, {"old"}, {}, 1024},
    {"failed settings keep the old file", {"efis-headless", "settings-old.run"}, 1,
     "settings-old.run:1: cannot write out/old: File too large", nullptr, {"old"}, {}, 1024},
    {"a failed view keeps the old file", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, 1,
     "mif-view: cannot write out/old: File too large", nullptr, {"old"}, {}, 1024},
    {"failed menu icons keep the old file", {"menu_icons_gen.py", "out"}, 1,
     "menu_icons_gen.py: cannot write out/msg_icon.mif: File too large", nullptr, {"msg_icon.mif"}, {}, 256},

    // The command line is checked before anything is read or written.
    {"a lone - is no file name", {"facegen", "-"}, 2, "usage: facegen"},
    // An empty name (an unset shell variable) is no name either: never the root folder's "/NAME",
    // nor the working folder. A tool broken to take a folder of that name would make its files in
    // the root folder: under the size limit their writes fail, and their temporaries go with them.
    {"an empty list folder", {"navdbgen", "", "out"}, 2, "usage: navdbgen"},
    {"an empty card folder", {"navdbgen", "lists", ""}, 2, "usage: navdbgen", nullptr, {}, {}, 1024},
    {"an empty font folder", {"fontgen", "", "out"}, 2, "usage: fontgen"},
    {"an empty folder for the font tables", {"fontgen", "{b612}", ""}, 2, "usage: fontgen", nullptr, {}, {}, 1024},
    {"an empty folder for the info pages", {"infopage-gen", ""}, 2, "usage: infopage-gen", nullptr, {}, {}, 1024},
    {"an empty folder for the embedded images", {"mif-embed", "", "nofolder/h.h"}, 2, "usage: mif-embed"},
    {"an empty image name to embed", {"mif-embed", "out", "images.h", ""}, 2, "usage: mif-embed"},
    {"an empty image name to view", {"mif-view", "", "out/v.png"}, 2, "usage: mif-view"},
    {"an empty view name", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", ""}, 2, "usage: mif-view"},
    {"an empty picture name to encode", {"mif-encode", "", "out/x.mif"}, 2, "usage: mif-encode"},
    {"an empty image name to encode into", {"mif-encode", "{src}/tools/splashgen/splash.png", ""}, 2,
     "usage: mif-encode"},
    {"an empty sheet name", {"font-sheet", ""}, 2, "usage: font-sheet"},
    {"an empty splash font folder", {"splash-gen", "", "out/s.png"}, 2, "usage: splash-gen"},
    {"an empty splash picture name", {"splash-gen", "{b612}", ""}, 2, "usage: splash-gen"},
    {"an empty thermocouple table name", {"thermocouple-gen", ""}, 2, "usage: thermocouple-gen"},
    {"an empty face picture name", {"facegen", ""}, 2, "usage: facegen"},
    {"an empty script name", {"efis-headless", ""}, 2, "usage: efis-headless"},
    {"an empty script name after a card", {"efis-headless", "--card", ".", ""}, 2, "usage: efis-headless"},
    {"an empty card folder for the runner", {"efis-headless", "--card", "", "-"}, 2, "usage: efis-headless"},
    {"an unknown option after the file names", {"mif-encode", "damaged.mif", "out/x.mif", "--bogus"}, 2,
     "usage: mif-encode"},
    {"--help wins over too many arguments", {"thermocouple-gen", "out/t.cpp", "out/u.cpp", "--help"}, 0,
     "usage: thermocouple-gen"},
    {"mif-view takes ./-name for an image", {"mif-view", "./-damaged.mif", "out/v.png"}, 1,
     "cannot read ./-damaged.mif"},

    // A file that happens to bear the name a temporary would take first is the user's: a failed run
    // leaves it alone. The run fails only once it has made its temporaries (the icons' last output
    // is the blocked one), so it has passed that name.
    {"a failed run keeps a file named like its temporary", {"infopage-gen", "out"}, 1,
     "cannot write out/Codes.png: Is a directory", nullptr, {"Codes.png/", "VSPEEDS.png.{pid}-0.part"}},
    {"failed menu icons keep a file named like their temporary", {"menu_icons_gen.py", "out"}, 1,
     "cannot write out/icon_oat.mif: Is a directory", nullptr, {"msg_icon.mif.{pid}-0.part", "icon_oat.mif/"}},
};

// Good runs make their outputs and change nothing else.
const Case kGoodRuns[] = {
    {"one frame of the font sheet at scale 2", {"font-sheet", "out/s.png", "2", "6"}, 0, "", nullptr, {}, {"out/s.png"}},
    {"a run keeps a file named like its temporary", {"font-sheet", "out/s.png", "2", "6"}, 0, "", nullptr,
     {"s.png.{pid}-0.part"}, {"out/s.png"}},
    {"an image written to ./-name", {"mif-encode", "{src}/tools/splashgen/splash.png", "./-splash.mif"}, 0, "",
     nullptr, {}, {"-splash.mif"}},
    {"tables written to ./-name", {"thermocouple-gen", "./-t.cpp"}, 0, "", nullptr, {}, {"-t.cpp"}},
    // A link to a file given as the output stays a link; the file it points at gets the picture.
    {"a view through a link", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/link.png"}, 0, "", nullptr,
     {"old", "link.png->old"}, {"out/old"}},
    {"a view through a link to no file yet", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/link.png"}, 0, "",
     nullptr, {"link.png->new.png"}, {"out/new.png"}},
    {"a shot through a link", {"efis-headless", "shot-link.run"}, 0, "", nullptr, {"old", "link.png->old"},
     {"out/old"}},
    // A file replaced whole keeps its permission bits and its group.
    {"a private view stays private", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, 0, "", nullptr,
     {"old"}, {"out/old"}, 0, 0600},
    {"private settings stay private", {"efis-headless", "settings-old.run"}, 0, "", nullptr, {"old"}, {"out/old"}, 0,
     0600},
    {"a shot through a link keeps the mode of the file it replaces", {"efis-headless", "shot-link.run"}, 0, "",
     nullptr, {"old", "link.png->old"}, {"out/old"}, 0, 0640},
    {"a private menu icon stays private", {"menu_icons_gen.py", "out"}, 0, "", nullptr, {"msg_icon.mif"},
     icon_outputs(), 0, 0600},
    // A group the user is not in cannot be given to the new file, and that is no failure.
    {"a user's view over a file of a group not theirs", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, 0,
     "", nullptr, {"old"}, {"out/old"}, 0, 0640, true},
    {"a user's menu icons over an icon of a group not theirs", {"menu_icons_gen.py", "out"}, 0, "", nullptr,
     {"msg_icon.mif"}, icon_outputs(), 0, 0640, true},
};

// Every tool's command line with an option standing where its first file name would be.
struct Tool {
    const char *name;
    std::vector<std::string> rest;   // the arguments after the option
    const char *usage;
};
const Tool kTools[] = {
    {"font-sheet", {}, "usage: font-sheet"},
    {"facegen", {}, "usage: facegen"},
    {"thermocouple-gen", {}, "usage: thermocouple-gen"},
    {"mif-encode", {"out/x.mif"}, "usage: mif-encode"},
    {"mif-view", {"out/v.png"}, "usage: mif-view"},
    {"mif-embed", {"images.h"}, "usage: mif-embed"},
    {"splash-gen", {"out/s.png"}, "usage: splash-gen"},
    {"infopage-gen", {}, "usage: infopage-gen"},
    {"navdbgen", {"out"}, "usage: navdbgen"},
    {"fontgen", {"out"}, "usage: fontgen"},
    {"menu_icons_gen.py", {}, "usage: tools/menu_icons_gen.py"},
    {"efis-headless", {}, "usage: efis-headless"},
    {"bench/compare_presenters.sh", {}, "usage: bench/compare_presenters.sh"},
    {"ensure-packages.sh", {}, "usage: tools/ensure-packages.sh"},
    {"./test.sh", {}, "usage: ./test.sh"},
};
struct Option {
    const char *arg;
    int status;   // 0: the usage asked for; 2: an option the tool does not have
};
const Option kOptions[] = {{"--help", 0}, {"-h", 0}, {"--bogus", 2}, {"-x", 2}};

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status;   // exit status, or 128 + signal
    std::string out, err;
    pid_t pid;
};

// How run_tool starts a tool beyond its command line.
struct Start {
    std::vector<std::string> pid_seeds = {};   // paths below the folder with "{pid}" in them: each is
                                               // made a file of kOldContents, named with the tool's
                                               // own process id, before the tool starts
    int input = -1;                            // when not -1, its standard input
    long size_limit = 0;                       // when not 0, the largest file it may write (bytes)
    int descriptor = -1;                       // when not -1, its descriptor 3
    std::vector<std::string> env = {};         // "NAME=VALUE" in its environment over the test's own
    int output = -1;                           // when not -1, its standard output
    bool as_nobody = false;                    // run as the user nobody, with no other group
};

// Runs the command in `dir`, its standard output and error caught in files of `logs`, with `fakes`
// first in its PATH. SIGXFSZ is at its default in the tool, as a shell leaves it: only a tool that
// ignores the signal itself lives through a write beyond its size limit.
Outcome run_tool(const std::vector<std::string> &command, const fs::path &dir, const fs::path &logs,
                 const fs::path &fakes, const Start &start = {})
{
    const fs::path out = logs / "stdout", err = logs / "stderr";
    std::vector<char *> argv;
    for (const std::string &a : command)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const char *path = std::getenv("PATH");
    std::vector<std::string> env = {"PATH=" + fakes.string() + ":" + (path ? path : "/usr/bin:/bin")};
    env.insert(env.end(), start.env.begin(), start.env.end());
    auto named = [&env](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        for (const std::string &e : env)
            if (e.starts_with(name))
                return true;
        return false;
    };
    for (char **e = environ; *e; e++)
        if (!named(*e))
            env.push_back(*e);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::pair<std::string, std::string>> seed_names;   // before and after the id
    for (const std::string &seed : start.pid_seeds) {
        const size_t at = seed.find("{pid}");
        seed_names.push_back({seed.substr(0, at), seed.substr(at + 5)});
    }
    const pid_t child = fork();
    if (child == 0) {
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        // exec keeps the process id, so these are the very names the tool's temporaries take.
        for (const auto &[head, tail] : seed_names) {
            char name[4096];
            std::snprintf(name, sizeof name, "%s%d%s", head.c_str(), int(getpid()), tail.c_str());
            const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            const ssize_t size = ssize_t(sizeof kOldContents - 1);
            if (fd < 0 || write(fd, kOldContents, size_t(size)) != size || close(fd) != 0)
                _exit(127);
        }
        if (start.input >= 0)
            dup2(start.input, 0);
        if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
            _exit(127);
        if (start.size_limit) {
            const rlimit limit{rlim_t(start.size_limit), rlim_t(start.size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        // dup2 onto itself would keep close-on-exec.
        if (start.descriptor >= 0 && (start.descriptor == 3 ? fcntl(3, F_SETFD, 0) : dup2(start.descriptor, 3)) < 0)
            _exit(127);
        if (start.as_nobody && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                                setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(127);
        dup2(start.output >= 0 ? start.output : out_fd, 1);
        dup2(err_fd, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_text(out), read_text(err), child};
}

// Whether `text` holds a control a terminal acts on: a C0 byte but the line end, DEL, or a C1
// control in UTF-8 (C2 80 to C2 9F).
bool has_control(std::string_view text)
{
    for (size_t i = 0; i < text.size(); i++) {
        const uint8_t ch = uint8_t(text[i]), next = i + 1 < text.size() ? uint8_t(text[i + 1]) : uint8_t(0);
        if ((ch < 0x20 && ch != '\n') || ch == 0x7f || (ch == 0xc2 && next >= 0x80 && next < 0xa0))
            return true;
    }
    return false;
}

// Every file, folder and link below `dir` by its relative path, with a file's contents and where a
// link points.
std::map<std::string, std::string> tree_of(const fs::path &dir)
{
    std::map<std::string, std::string> tree;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        std::string &entry = tree[e.path().lexically_relative(dir).string()];   // links not followed
        if (e.is_symlink())
            entry = "(link to " + fs::read_symlink(e.path()).string() + ")";
        else if (e.is_directory())
            entry = "(folder)";
        else if (e.is_regular_file())
            entry = read_text(e.path());
        else
            entry = "(special)";
    }
    return tree;
}

// "+PATH" for what is new, "-PATH" for what is gone and "~PATH" for what changed.
std::vector<std::string> changes(const std::map<std::string, std::string> &before,
                                 const std::map<std::string, std::string> &after)
{
    std::vector<std::string> changed;
    for (const auto &[path, contents] : after) {
        auto was = before.find(path);
        if (was == before.end())
            changed.push_back("+" + path);
        else if (was->second != contents)
            changed.push_back("~" + path);
    }
    for (const auto &[path, contents] : before)
        if (!after.count(path))
            changed.push_back("-" + path);
    return changed;
}

// A pipe whose far end is read while a program writes into it, so that an output larger than the
// pipe holds never stops the program: `writer` goes to the program, `finish` closes it and gives
// all that came through.
class PipeReader {
public:
    PipeReader()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        reader_ = ends[0];
        writer = ends[1];
        reading_ = std::thread([this] {
            char block[65536];
            for (ssize_t n; (n = read(reader_, block, sizeof block)) > 0;)
                got_.append(block, size_t(n));
        });
    }
    ~PipeReader() { finish(); }
    std::string finish()
    {
        if (writer >= 0)
            close(writer);
        writer = -1;
        if (reading_.joinable())
            reading_.join();
        if (reader_ >= 0)
            close(reader_);
        reader_ = -1;
        return got_;
    }

    int writer = -1;   // -1 where no pipe could be made

private:
    int reader_ = -1;
    std::string got_;
    std::thread reading_;
};

class ToolInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/efis-tools-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        scratch_ = fs::path(tmpl) / "scratch";
        logs_ = tmpl;
        // A package manager, and the build and test commands, that only write down that they were
        // called: a script asked for its usage builds and tests nothing.
        fakes_ = logs_ / "fakes";
        calls_ = logs_ / "package-manager-calls";
        fs::create_directories(fakes_);
        for (const char *name : {"apt-get", "apt", "aptitude", "dpkg", "dpkg-query", "sudo", "su", "pkexec", "cmake",
                                 "ctest", "xvfb-run"}) {
            std::ofstream(fakes_ / name) << "#!/bin/sh\necho \"$0 $*\" >> '" << calls_.string() << "'\n";
            fs::permissions(fakes_ / name, fs::perms::owner_all);
        }
        // A group for the seeds other than the one a new file takes, where the user has one.
        seed_group_ = geteuid() == 0 ? 65534 : getegid();
        std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
        groups.resize(size_t(std::max(getgroups(int(groups.size()), groups.data()), 0)));
        for (gid_t g : groups)
            if (geteuid() != 0 && g != getegid())
                seed_group_ = g;
    }
    void TearDown() override { fs::remove_all(logs_); }

    // A device that refuses every write with ENOSPC, for links to aim at. As root the test makes its
    // own in the scratch folder, so that a writer broken to replace what it is given replaces that
    // node and never the machine's /dev/full; a user, who cannot make one, cannot remove that either.
    std::string full_device()
    {
        if (geteuid() != 0)
            return "/dev/full";
        const fs::path node = scratch_ / "full";
        if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            ADD_FAILURE() << "cannot make the device " << node << ": " << std::strerror(errno);
        return node.string();
    }

    // Lays out the scratch folder for the case; returns the seeds named after the tool's process
    // id, as paths below the scratch folder, for run_tool to make.
    std::vector<std::string> lay_out(const Case &c)
    {
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "out");
        fs::create_directories(scratch_ / "dir" / "navdata.txt");
        fs::create_directories(scratch_ / "lists");
        for (const char *list : {"navdata.txt", "waypoints.txt"})
            fs::copy_file(fs::path(EFIS_SOURCE_DIR) / "tools/navdbgen" / list, scratch_ / "lists" / list);
        std::ofstream(scratch_ / "damaged.mif", std::ios::binary) << std::string("\x02\x00\x01\x00\x85", 5);
        std::ofstream(scratch_ / "cut.png", std::ios::binary)
            << read_text(fs::path(EFIS_SOURCE_DIR) / "tools/splashgen/splash.png").substr(0, 60);
        fs::create_directories(scratch_ / "fonts");
        fs::copy_file(fs::path(kB612) / "B612-Bold.otf", scratch_ / "fonts/B612-Bold.otf");
        std::ofstream(scratch_ / "fonts/B612-Regular.otf") << kOldContents;
        for (const auto &[name, text] : kScripts)
            std::ofstream(scratch_ / name) << text;
        std::ofstream(scratch_ / "prints.run") << two_hundred_prints();
        if (c.list_line) {
            const std::string appended = c.list_line;   // "LIST: LINE"
            const size_t colon = appended.find(": ");
            std::ofstream(scratch_ / "lists" / appended.substr(0, colon), std::ios::app)
                << appended.substr(colon + 2) << "\n";
        }
        std::vector<std::string> pid_seeds;
        for (const std::string &seed : c.seeds) {
            const fs::path at = scratch_ / "out" / seed;
            if (seed.find("{pid}") != std::string::npos) {
                pid_seeds.push_back("out/" + seed);
            } else if (seed.ends_with('/')) {
                fs::create_directories(at);
            } else if (const size_t arrow = seed.find("->"); arrow != std::string::npos) {
                const std::string target = seed.substr(arrow + 2);
                fs::create_symlink(target == "{full}" ? full_device() : target,
                                   scratch_ / "out" / seed.substr(0, arrow));
            } else {
                std::ofstream(at) << kOldContents;
                if (c.seed_mode) {
                    const uid_t owner = c.by_nobody ? kNobody : uid_t(-1);
                    const gid_t group = c.by_nobody ? 0 : seed_group_;
                    EXPECT_EQ(chown(at.c_str(), owner, group), 0) << at << ": " << std::strerror(errno);
                    EXPECT_EQ(chmod(at.c_str(), c.seed_mode), 0) << at << ": " << std::strerror(errno);
                }
            }
        }
        if (c.by_nobody) {
            EXPECT_EQ(chown((scratch_ / "out").c_str(), kNobody, kNobody), 0) << std::strerror(errno);
        }
        return pid_seeds;
    }

    std::vector<std::string> command_of(const Case &c) const
    {
        std::vector<std::string> command;
        const std::string tool = c.command[0];
        if (tool.ends_with(".py"))
            command = {c.by_nobody ? kSystemPython : EFIS_PYTHON3, std::string(EFIS_SOURCE_DIR) + "/tools/" + tool};
        else if (tool.ends_with(".sh"))
            command = {std::string(EFIS_SOURCE_DIR) + (tool.find('/') == std::string::npos ? "/tools/" : "/") + tool};
        else
            command = {std::string(EFIS_BIN_DIR) + "/" + tool};
        for (size_t i = 1; i < c.command.size(); i++)
            command.push_back(replace_all(replace_all(c.command[i], "{src}", EFIS_SOURCE_DIR), "{b612}", kB612));
        return command;
    }

    // Runs the case: its status and message, its outputs made and nothing else touched, no file
    // named after an option, no partial file, every seed as it was, no control byte printed and
    // no package manager called.
    void check(const Case &c)
    {
        SCOPED_TRACE(std::string(c.what) + ": " + c.command[0]);
        const bool have_python = std::string(EFIS_PYTHON3).find("NOTFOUND") == std::string::npos;
        if (std::string(c.command[0]).ends_with(".py") && (c.by_nobody ? !fs::exists(kSystemPython) : !have_python))
            return;
        if (c.by_nobody && geteuid() != 0)
            return;
        const std::vector<std::string> pid_seeds = lay_out(c);
        auto before = tree_of(scratch_);
        const Outcome r = run_tool(command_of(c), scratch_, logs_, fakes_,
                                   {.pid_seeds = pid_seeds, .size_limit = c.size_limit, .as_nobody = c.by_nobody});
        for (const std::string &seed : pid_seeds)
            before[replace_all(seed, "{pid}", std::to_string(r.pid))] = kOldContents;
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.message), std::string::npos) << r.out << r.err;
        // A command line refused says so first, before anything named on it is looked at.
        if (c.status == 2 && std::string_view(c.message).starts_with("usage: ")) {
            EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        }
        // In the sanitizer build a tool that fails must still free what it took.
        EXPECT_EQ(r.err.find("Sanitizer:"), std::string::npos) << r.err;
        for (const std::string &text : {r.out, r.err})
            EXPECT_FALSE(has_control(text)) << text;
        EXPECT_FALSE(fs::exists(calls_)) << read_text(calls_);
        fs::remove(calls_);
        auto after = tree_of(scratch_);
        for (const std::string &made : c.made) {
            const bool seeded = std::find(c.seeds.begin(), c.seeds.end(), made.substr(4)) != c.seeds.end();
            if (c.seed_mode && seeded) {
                struct stat st {};
                EXPECT_EQ(stat((scratch_ / made).c_str(), &st), 0) << made;
                EXPECT_EQ(st.st_mode & 07777, c.seed_mode) << made << ": mode 0" << std::oct << (st.st_mode & 07777);
                EXPECT_EQ(st.st_gid, c.by_nobody ? kNobody : seed_group_) << made;
                if (c.by_nobody) {
                    EXPECT_EQ(st.st_uid, kNobody) << made;
                }
            }
            EXPECT_FALSE(after[made].empty()) << made;
            EXPECT_NE(after[made], kOldContents) << made;
            after.erase(made);
            before.erase(made);
        }
        EXPECT_EQ(changes(before, after), std::vector<std::string>{});
    }

    fs::path scratch_, logs_, fakes_, calls_;
    gid_t seed_group_ = 0;
};

TEST_F(ToolInput, BadInputGetsAMessageAndLeavesNoOutput)
{
    for (const Case &c : kCases)
        check(c);
}

TEST_F(ToolInput, AGoodRunLeavesOnlyItsOutput)
{
    for (const Case &c : kGoodRuns)
        check(c);
}

TEST_F(ToolInput, HelpPrintsTheUsageAndAnUnknownOptionIsRefused)
{
    for (const Tool &t : kTools)
        for (const Option &o : kOptions) {
            std::vector<std::string> command = {t.name, o.arg};
            command.insert(command.end(), t.rest.begin(), t.rest.end());
            check({o.arg, command, o.status, t.usage});
        }
}

// A standard output that cannot take what a program writes there (a full device, a file at the
// account's size limit) is a failure: the program says so with the system's reason and ends with
// 1, the runner once its script has played; one that writes nothing there ends well.
TEST_F(ToolInput, AStandardOutputThatCannotBeWrittenIsAFailure)
{
    constexpr long kLimit = 1024;
    struct Row {
        const char *what;
        std::vector<std::string> command;
        bool full;          // standard output a full device; else a file holding `held` bytes,
        size_t held;        // appended to under a file-size limit of kLimit bytes
        int status;
        std::string says;   // all of standard error
        std::vector<std::string> made = {};
        std::vector<std::string> env = {};
    };
    const std::string full = "cannot write standard output: No space left on device\n";
    const std::string too_large = "cannot write standard output: File too large\n";
    const Row rows[] = {
        {"the runner's print", {"efis-headless", "print-frame.run"}, true, 0, 1, "efis-headless: " + full,
         {"+out/f.raw"}},
        {"the runner's prints past the limit", {"efis-headless", "prints.run"}, false, 0, 1,
         "efis-headless: " + too_large},
        {"a runner that prints nothing", {"efis-headless", "frame-old.run"}, true, 0, 0, "", {"+out/old"}},
        {"a tool's usage", {"mif-view", "--help"}, true, 0, 1, "mif-view: " + full},
        {"a tool's usage past the limit", {"mif-view", "--help"}, false, kLimit, 1, "mif-view: " + too_large},
        {"a tool that prints nothing", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/v.png"}, true, 0, 0, "",
         {"+out/v.png"}},
        // Python buffers its standard output unless told not to; either way the script's end says it.
        {"the icon script's usage, buffered", {"menu_icons_gen.py", "--help"}, true, 0, 1, "menu_icons_gen.py: " + full,
         {}, {"PYTHONUNBUFFERED="}},
        {"the icon script's usage, unbuffered", {"menu_icons_gen.py", "--help"}, true, 0, 1,
         "menu_icons_gen.py: " + full, {}, {"PYTHONUNBUFFERED=1"}},
        {"the icon script's usage past the limit", {"menu_icons_gen.py", "--help"}, false, kLimit, 1,
         "menu_icons_gen.py: " + too_large, {}, {"PYTHONUNBUFFERED="}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        lay_out({});
        fs::create_directories(scratch_ / "SDCARD");   // the runner's card, which it would tell missing
        const fs::path file = logs_ / "output";
        std::ofstream(file, std::ios::binary) << std::string(row.held, 'x');
        const int output = open(row.full ? full_device().c_str() : file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(output, 0) << std::strerror(errno);
        const auto before = tree_of(scratch_);
        const Outcome r = run_tool(command_of({"", row.command, 0, ""}), scratch_, logs_, fakes_,
                                   {.size_limit = row.full ? 0 : kLimit, .env = row.env, .output = output});
        close(output);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(r.err, row.says);
        if (!row.full) {
            EXPECT_EQ(fs::file_size(file), uintmax_t(kLimit)) << "not every byte up to the limit was written";
        }
        EXPECT_EQ(changes(before, tree_of(scratch_)), row.made);
    }
}

// A FIFO given as the output is written through and stays a FIFO: what the reader gets is the
// whole file. (The reader is open before the tool starts, and the files fit in the pipe.)
TEST_F(ToolInput, AFifoGivenAsTheOutputIsWrittenThrough)
{
    struct Fifo {
        std::vector<std::string> command;
        std::string starts;   // the file's first bytes
        size_t size;          // its size where it is fixed, else 0
    };
    const Fifo cases[] = {
        {{"efis-headless", "shot-old.run"}, "\x89PNG\r\n\x1a\n", 0},
        {{"efis-headless", "settings-old.run"}, "", 1288},
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "\x89PNG\r\n\x1a\n", 0},
    };
    for (const Fifo &c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.command[1]);
        lay_out({});
        const fs::path fifo = scratch_ / "out/old";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const Outcome r = run_tool(command_of({"", c.command, 0, ""}), scratch_, logs_, fakes_);
        std::string got;
        char block[65536];
        for (ssize_t n; (n = read(reader, block, sizeof block)) > 0;)
            got.append(block, size_t(n));
        close(reader);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(got.starts_with(c.starts)) << got.size() << " bytes";
        EXPECT_EQ(got.size(), c.size ? c.size : got.size());
        EXPECT_GT(got.size(), 0u);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch_ / "out"), fs::directory_iterator()), 1);
    }
}

// An output named through a link to an open descriptor (what /dev/stdout and /dev/fd/N are; the
// links here go straight to /proc/self/fd/3, or through a link of their own to it) is written
// to that descriptor: a pipe gets the bytes; a file open for appending keeps its inode, and what
// is appended after the program ends lands after the output; a file deleted while open gets the
// bytes, and no file takes its name.
TEST_F(ToolInput, AnOutputThroughALinkToAnOpenDescriptorIsWrittenThroughIt)
{
    struct Program {
        std::vector<std::string> command;
        std::string link;                 // the output in out/ that is a link to descriptor 3
        std::string starts, ends;         // the output's first and last bytes
        std::vector<std::string> others = {};   // the other files the program makes in out/
    };
    const std::string icon = read_text(fs::path(EFIS_SOURCE_DIR) / "menus/images/msg_icon.mif");
    std::vector<std::string> other_icons = icon_outputs();
    std::erase(other_icons, "out/msg_icon.mif");
    const Program programs[] = {
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "old", kPngSignature, kPngEnd},
        {{"efis-headless", "shot-old.run"}, "old", kPngSignature, kPngEnd},
        {{"menu_icons_gen.py", "out"}, "msg_icon.mif", icon, icon, other_icons},
    };
    enum Kind { kPipe, kAppendedFile, kDeletedFile };
    struct Through {
        Kind kind;
        const char *what;
        bool by_a_link_of_its_own;   // out/LINK -> fd3 -> /proc/self/fd/3
    };
    const Through throughs[] = {
        {kPipe, "a pipe", false},
        {kAppendedFile, "a file open for appending", false},
        {kDeletedFile, "a deleted file", true},
    };
    const bool have_python = std::string(EFIS_PYTHON3).find("NOTFOUND") == std::string::npos;
    for (const Program &p : programs) {
        if (p.command[0].ends_with(".py") && !have_python)
            continue;
        for (const Through &t : throughs) {
            SCOPED_TRACE(p.command[0] + " into " + t.what);
            lay_out({});
            if (t.by_a_link_of_its_own) {
                fs::create_symlink("/proc/self/fd/3", scratch_ / "out/fd3");
                fs::create_symlink("fd3", scratch_ / "out" / p.link);
            } else {
                fs::create_symlink("/proc/self/fd/3", scratch_ / "out" / p.link);
            }
            const fs::path appended = logs_ / "appended", gone = logs_ / "gone";
            int descriptor = -1;
            PipeReader pipe;
            struct stat before {};
            if (t.kind == kPipe) {
                ASSERT_GE(pipe.writer, 0);
                descriptor = pipe.writer;
            } else if (t.kind == kAppendedFile) {
                descriptor = open(appended.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
                ASSERT_GE(descriptor, 0);
                ASSERT_EQ(fstat(descriptor, &before), 0);
            } else {
                fs::create_directories(gone);
                descriptor = open((gone / "img").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                ASSERT_GE(descriptor, 0);
                ASSERT_EQ(unlink((gone / "img").c_str()), 0);
            }
            const auto tree_before = tree_of(scratch_);
            const Outcome r = run_tool(command_of({"", p.command, 0, ""}), scratch_, logs_, fakes_,
                                       {.descriptor = descriptor});
            EXPECT_EQ(r.status, 0) << r.err;
            std::string output;
            if (t.kind == kPipe) {
                output = pipe.finish();
            } else if (t.kind == kAppendedFile) {
                const std::string line = "a line written after\n";
                EXPECT_EQ(write(descriptor, line.data(), line.size()), ssize_t(line.size()));
                close(descriptor);
                struct stat after {};
                ASSERT_EQ(stat(appended.c_str(), &after), 0);
                EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
                output = read_text(appended);
                EXPECT_TRUE(output.ends_with(line)) << output.size() << " bytes";
                output.resize(output.size() - std::min(output.size(), line.size()));
            } else {
                char block[65536];
                for (ssize_t n; (n = pread(descriptor, block, sizeof block, off_t(output.size()))) > 0;)
                    output.append(block, size_t(n));
                close(descriptor);
                EXPECT_TRUE(fs::is_empty(gone)) << "a file took the deleted file's name";
                fs::remove_all(gone);
            }
            EXPECT_TRUE(output.starts_with(p.starts)) << output.size() << " bytes";
            EXPECT_TRUE(output.ends_with(p.ends)) << output.size() << " bytes";
            std::vector<std::string> made;
            for (const std::string &other : p.others)
                made.push_back("+" + other);
            EXPECT_EQ(changes(tree_before, tree_of(scratch_)), made);
        }
    }
}

// An output named as one of the program's own descriptors (/dev/stdout, /proc/PID/fd/1 with its
// own PID) is written to that descriptor itself, in order with what goes out before and after it
// (the runner's prints, a shell's lines): a file the shell emptied (`>`) and a pipe get them in
// order, a file it appends to (`>>`) keeps every earlier line, and one open for reading and
// writing (`<>`) is written from its offset over its old bytes, the rest kept.
TEST_F(ToolInput, AnOutputToTheProgramsOwnDescriptorGoesInOrderWithItsPrints)
{
    const std::string bin = EFIS_BIN_DIR, splash = std::string(EFIS_SOURCE_DIR) + "/card/SDCARD/SPLASH.MIF";
    const std::string caption = "Caption Talvex EFIS Generation 1 Simulator\n";
    struct Program {
        const char *what;
        std::vector<std::string> command;
        bool prints;   // the caption before and after the picture
    };
    const Program programs[] = {
        {"mif-view to /dev/stdout", {bin + "/mif-view", splash, "/dev/stdout"}, false},
        {"mif-view to /proc/PID/fd/1", {"/bin/sh", "-c", "exec \"$0\" \"$1\" /proc/$$/fd/1", bin + "/mif-view", splash},
         false},
        {"the runner's shot between prints", {bin + "/efis-headless", "shot-between-prints.run"}, true},
    };
    enum Kind { kEmptied, kAppended, kOverwritten, kPipe };
    const std::pair<Kind, const char *> kinds[] = {
        {kEmptied, "a file opened with >"},
        {kAppended, "a file opened with >>"},
        {kOverwritten, "a file opened with <>"},
        {kPipe, "a pipe"},
    };
    std::string old;   // a log longer than what the programs write
    for (int i = 0; i < 1000; i++)
        old += "old line " + std::to_string(i) + "\n";
    for (const Program &p : programs) {
        for (const auto &[kind, what] : kinds) {
            SCOPED_TRACE(std::string(p.what) + " into " + what);
            lay_out({});
            const fs::path file = logs_ / "output";
            std::ofstream(file, std::ios::binary) << (kind == kEmptied ? "" : old);
            int descriptor = -1;
            PipeReader pipe;
            if (kind == kPipe) {
                ASSERT_GE(pipe.writer, 0);
                descriptor = pipe.writer;
            } else {
                const int flags = kind == kAppended ? O_WRONLY | O_APPEND : kind == kOverwritten ? O_RDWR : O_WRONLY;
                descriptor = open(file.c_str(), flags | O_CLOEXEC);
                ASSERT_GE(descriptor, 0);
            }
            EXPECT_EQ(write(descriptor, "before\n", 7), 7);
            const Outcome r = run_tool(p.command, scratch_, logs_, fakes_, {.output = descriptor});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(write(descriptor, "after\n", 6), 6);
            if (kind != kPipe)
                close(descriptor);
            const std::string got = kind == kPipe ? pipe.finish() : read_text(file);
            const size_t png = got.find(kPngSignature), end = got.find(kPngEnd, png);
            if (png == std::string::npos || end == std::string::npos) {
                ADD_FAILURE() << "no whole picture in " << got.size() << " bytes";
                continue;
            }
            const std::string printed = p.prints ? caption : "", after = printed + "after\n";
            const size_t picture_end = end + std::strlen(kPngEnd);
            EXPECT_EQ(got.substr(0, png), (kind == kAppended ? old : "") + "before\n" + printed);
            // With `<>` the old bytes beyond what was written stay.
            const size_t written = picture_end + after.size();
            const std::string kept = kind == kOverwritten ? old.substr(std::min(old.size(), written)) : "";
            EXPECT_EQ(got.substr(picture_end), after + kept);
            EXPECT_EQ(changes({}, tree_of(scratch_ / "out")), std::vector<std::string>{});
        }
    }
}

// A descriptor that the program holds open for reading only (the shell's `3< ro.txt`), named as
// /dev/fd/3, is a write error with the system's reason, and the file stays as it was.
TEST_F(ToolInput, AnOutputToAReadOnlyDescriptorIsAWriteError)
{
    const std::string bin = EFIS_BIN_DIR, splash = std::string(EFIS_SOURCE_DIR) + "/card/SDCARD/SPLASH.MIF";
    struct Program {
        std::vector<std::string> command;
        const char *message;
    };
    const Program programs[] = {
        {{bin + "/mif-view", splash, "/dev/fd/3"}, "mif-view: cannot write /dev/fd/3: Bad file descriptor\n"},
        {{bin + "/efis-headless", "shot-fd3.run"}, "shot-fd3.run:1: cannot write /dev/fd/3: Bad file descriptor\n"},
    };
    for (const Program &p : programs) {
        SCOPED_TRACE(p.command[0]);
        lay_out({});
        const fs::path read_only = logs_ / "ro.txt";
        std::ofstream(read_only) << kOldContents;
        const int descriptor = open(read_only.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        const auto before = tree_of(scratch_);
        const Outcome r = run_tool(p.command, scratch_, logs_, fakes_, {.descriptor = descriptor});
        close(descriptor);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(p.message), std::string::npos) << r.err;
        EXPECT_EQ(read_text(read_only), kOldContents);
        EXPECT_EQ(changes(before, tree_of(scratch_)), std::vector<std::string>{});
    }
}

// A link to another program's descriptor is no descriptor of the tool's: as before, the name is
// opened and the file it leads to emptied and written, the link left as it was. The file is longer
// than the picture, so that bytes of it left after the picture would show.
TEST_F(ToolInput, ALinkToAnotherProgramsDescriptorIsOpenedByName)
{
    lay_out({});
    const fs::path held = logs_ / "held";
    std::ofstream(held) << std::string(100000, 'x');
    const int descriptor = open(held.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const std::string link = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
    fs::create_symlink(link, scratch_ / "out/old");
    const Outcome r = run_tool(command_of({"", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, 0, ""}),
                               scratch_, logs_, fakes_);
    close(descriptor);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string got = read_text(held);
    EXPECT_TRUE(got.starts_with(kPngSignature)) << got.size() << " bytes";
    EXPECT_TRUE(got.ends_with(kPngEnd)) << got.size() << " bytes";
    EXPECT_EQ(got.size(), got.find(kPngEnd) + std::strlen(kPngEnd));
    EXPECT_EQ(fs::read_symlink(scratch_ / "out/old"), link);
}

// The icon script takes names as the system gives them, bytes, as the C++ tools do: under a locale
// whose encoding is not UTF-8 (EUC-JP, Latin ones) a folder named in UTF-8, or with bytes that are
// text in no encoding, gets the same icons, and a message about it the same bytes, as under C.
TEST_F(ToolInput, TheIconScriptWritesAndSaysTheSameUnderEveryLocale)
{
    if (std::string(EFIS_PYTHON3).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "no python3";
    struct Run {
        std::string folder;   // in out/
        int status;
    };
    const Run runs[] = {{"img\xc3\x84", 0}, {CONTROLS, 0}, {"no\xc3\x84" CONTROLS, 1}};
    const char *const locales[] = {"C", "ja_JP.EUC-JP", "de_DE.ISO-8859-1"};
    std::string seen_under_c;   // every run's status, output and message, then every file made
    for (const char *name : locales) {
        SCOPED_TRACE(name);
        {
            ProgramLocale locale(name);
            ASSERT_TRUE(locale.in_force()) << name << " was not built under " << EFIS_TEST_LOCPATH;
        }
        lay_out({});
        std::string seen;
        for (const Run &run : runs) {
            if (run.status == 0)
                fs::create_directories(scratch_ / "out" / run.folder);
            // Python's own ways to make every name UTF-8 are off, as a user's shell has them.
            const Outcome r = run_tool(command_of({"", {"menu_icons_gen.py", "out/" + run.folder}, 0, ""}), scratch_,
                                       logs_, fakes_,
                                       {.env = {std::string("LC_ALL=") + name, "LOCPATH=" EFIS_TEST_LOCPATH,
                                                "PYTHONUTF8=0", "PYTHONIOENCODING=", "PYTHONCOERCECLOCALE=0"}});
            EXPECT_EQ(r.status, run.status) << r.err;
            seen += std::to_string(r.status) + "\n" + r.out + r.err;
        }
        for (const auto &[path, contents] : tree_of(scratch_ / "out"))
            seen += path + "\n" + contents;
        if (seen_under_c.empty()) {
            seen_under_c = seen;
            const std::string icon = read_text(fs::path(EFIS_SOURCE_DIR) / "menus/images/msg_icon.mif");
            EXPECT_EQ(read_text(scratch_ / "out" / runs[0].folder / "msg_icon.mif"), icon);
            EXPECT_EQ(read_text(scratch_ / "out" / runs[1].folder / "msg_icon.mif"), icon);
            EXPECT_NE(seen.find("menu_icons_gen.py: cannot write out/no\xc3\x84" CONTROLS_SHOWN
                                "/msg_icon.mif: No such file or directory\n"),
                      std::string::npos)
                << seen;
        } else {
            EXPECT_TRUE(seen == seen_under_c) << "differs from what the script wrote and said under C";
        }
    }
}

// An icon named as one of the icon script's own descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, /proc/PID/fd/N with its own PID, or a link to one of them) is written to that
// descriptor itself, in order with the script's own prints before and after it (a hook in its
// process prints them, buffered as Python buffers a file or a pipe): a file the shell emptied
// (`>`) and a pipe get them in order, a file it appends to (`>>`) keeps every earlier line, one
// open for reading and writing (`<>`) is written from its offset over its old bytes, the rest
// kept, and one open for reading only is a write error that leaves the file as it was. A link to
// another program's descriptor (here the test's own) is opened by name and emptied, as before.
TEST_F(ToolInput, TheIconScriptWritesThroughItsOwnDescriptors)
{
    if (std::string(EFIS_PYTHON3).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "no python3";
    const char prints_around[] = R"(
import runpy, sys
sys.argv = sys.argv[1:]
print("before")
try:
    runpy.run_path(sys.argv[0], run_name="__main__")
finally:
    print("after")
)";
    const std::string icon = read_text(fs::path(EFIS_SOURCE_DIR) / "menus/images/msg_icon.mif");
    std::vector<std::string> other_icons = icon_outputs();
    std::erase(other_icons, "out/msg_icon.mif");
    std::string old;   // the log's earlier lines, more than the script writes
    for (int i = 0; i < 200; i++)
        old += "old line " + std::to_string(i) + "\n";
    const std::string printed = "before\n" + icon + "after\n";
    struct Row {
        const char *what;
        const char *shell;   // bash in the scratch folder: "$@" is the script, log holds `old`,
                             // $HELD names the test's own descriptor of log
        int status;
        std::string log;     // what log holds afterwards
        std::string says;    // all of standard error
    };
    const Row rows[] = {
        {"a file opened with >", "ln -s /proc/self/fd/1 out/msg_icon.mif && exec \"$@\" > log", 0, printed, ""},
        {"a file opened with >>", "ln -s /dev/stdout out/msg_icon.mif && exec \"$@\" >> log", 0, old + printed, ""},
        {"a file opened with <>, by the script's own process id through a link of its own",
         "ln -s /proc/$$/fd/1 out/fd1 && ln -s fd1 out/msg_icon.mif && { read -r -n 4 word && exec \"$@\"; } <> log >&0",
         0, old.substr(0, 4) + printed + old.substr(4 + printed.size()), ""},
        {"a pipe", "set -o pipefail && ln -s /dev/fd/1 out/msg_icon.mif && \"$@\" | cat > log", 0, printed, ""},
        {"a descriptor open for reading only", "ln -s /dev/fd/3 out/msg_icon.mif && exec \"$@\" 3< log", 1, old,
         "menu_icons_gen.py: cannot write out/msg_icon.mif: Bad file descriptor\n"},
        {"another program's descriptor", "ln -s \"$HELD\" out/msg_icon.mif && exec \"$@\"", 0, icon, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        lay_out({});
        const fs::path log = scratch_ / "log";
        std::ofstream(log, std::ios::binary) << old;
        const int held = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(held, 0) << std::strerror(errno);
        const std::string held_name = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(held);
        // Python buffers its prints as it does in a user's shell.
        const Outcome r = run_tool({"/bin/bash", "-c", row.shell, "bash", EFIS_PYTHON3, "-c", prints_around,
                                    std::string(EFIS_SOURCE_DIR) + "/tools/menu_icons_gen.py", "out"},
                                   scratch_, logs_, fakes_, {.env = {"HELD=" + held_name, "PYTHONUNBUFFERED="}});
        close(held);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(r.err, row.says);
        const std::string got = read_text(log);
        EXPECT_TRUE(got == row.log) << got.size() << " bytes, " << row.log.size() << " expected";
        // The link stays a link; the other icons are made only by a run that ends well.
        EXPECT_TRUE(fs::is_symlink(scratch_ / "out/msg_icon.mif"));
        std::vector<std::string> files;
        for (const auto &[name, contents] : tree_of(scratch_ / "out"))
            if (!contents.starts_with("(link to "))
                files.push_back("out/" + name);
        EXPECT_EQ(files, row.status == 0 ? other_icons : std::vector<std::string>{});
    }
}

// What a file holds besides its bytes: its owner, group and mode, and every extended attribute
// (its ACL among them) with its value.
std::string metadata_of(const fs::path &file)
{
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0)
        return std::string("cannot stat: ") + std::strerror(errno);
    std::ostringstream shown;
    shown << st.st_uid << ":" << st.st_gid << " 0" << std::oct << (st.st_mode & 07777) << std::dec;
    std::vector<char> names(65536);
    const ssize_t length = llistxattr(file.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(&names[size_t(at)])) + 1) {
        const char *name = &names[size_t(at)];
        std::vector<char> value(65536);
        const ssize_t size = lgetxattr(file.c_str(), name, value.data(), value.size());
        shown << " " << name << "=";
        for (ssize_t i = 0; i < size; i++)
            shown << std::hex << int(uint8_t(value[size_t(i)])) << std::dec << ".";
    }
    return shown.str();
}

// A replaced file keeps what it holds besides its bytes: a user's file that root rewrites stays the
// user's, with its group, its mode, its extended attributes and its ACL (so the group the ACL shuts
// out stays shut out and the user it names keeps access), and a file with no ACL gets none from
// its folder's default one.
TEST_F(ToolInput, AReplacedFileKeepsItsOwnerAclAndExtendedAttributes)
{
    struct Row {
        const char *what;
        std::vector<std::string> command;
        const char *output;       // in out/, there before the run
        unsigned mode;
        const char *acl;          // setfacl -m on the old file, or nullptr
        const char *folder_acl;   // setfacl -d -m on out/, or nullptr
    };
    const Row rows[] = {
        {"a private icon with an ACL", {"menu_icons_gen.py", "out"}, "msg_icon.mif", 0600, "u:daemon:rw,g::---",
         nullptr},
        {"an icon without an ACL in a folder with a default one", {"menu_icons_gen.py", "out"}, "msg_icon.mif", 0640,
         nullptr, "u:daemon:rw"},
        {"a private view", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "old", 0600, nullptr, nullptr},
        {"a private view with an ACL", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "old", 0600,
         "u:daemon:rw,g::---", nullptr},
        {"a view without an ACL in a folder with a default one", {"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"},
         "old", 0640, nullptr, "u:daemon:rw"},
        {"a private shot", {"efis-headless", "shot-old.run"}, "old", 0600, nullptr, nullptr},
        {"a private shot with an ACL", {"efis-headless", "shot-old.run"}, "old", 0600, "u:daemon:rw,g::---", nullptr},
    };
    const bool have_python = std::string(EFIS_PYTHON3).find("NOTFOUND") == std::string::npos;
    // As root the old file is another user's; a user can only give it another group of theirs.
    const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
    for (const Row &row : rows) {
        if (row.command[0].ends_with(".py") && !have_python)
            continue;
        SCOPED_TRACE(row.what);
        lay_out({});
        const fs::path old = scratch_ / "out" / row.output;
        std::ofstream(old) << kOldContents;
        ASSERT_EQ(chown(old.c_str(), owner, seed_group_), 0) << std::strerror(errno);
        ASSERT_EQ(chmod(old.c_str(), row.mode), 0) << std::strerror(errno);
        ASSERT_EQ(setxattr(old.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
        const struct {
            const char *option, *acl;
            fs::path at;
        } acls[] = {{"-m", row.acl, old}, {"-dm", row.folder_acl, scratch_ / "out"}};
        for (const auto &[option, acl, at] : acls) {
            if (!acl)
                continue;
            const Outcome set = run_tool({"/usr/bin/env", "setfacl", option, acl, at.string()}, scratch_, logs_, fakes_);
            ASSERT_EQ(set.status, 0) << "setfacl (package acl, which tools/ensure-packages.sh installs): " << set.err;
        }
        const std::string before = metadata_of(old);
        ASSERT_NE(before.find("user.note="), std::string::npos) << before;
        ASSERT_EQ(before.find("system.posix_acl_access=") != std::string::npos, row.acl != nullptr) << before;
        const Outcome r = run_tool(command_of({"", row.command, 0, ""}), scratch_, logs_, fakes_);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(read_text(old), kOldContents);
        EXPECT_EQ(metadata_of(old), before);
    }
}

// A new icon has the permission bits, and the ACL, that any file made in its folder gets: 0666
// less the umask, or what the folder's default ACL grants (the others get nothing it does not
// give them, whatever the umask, and nobody the execute bits a folder's ACL hands down).
TEST_F(ToolInput, ANewIconGetsWhatAnyFileMadeInItsFolderGets)
{
    if (std::string(EFIS_PYTHON3).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "no python3";
    struct Row {
        const char *what;
        const char *acl;   // setfacl -d -m on out/, or nullptr
        mode_t umask;
    };
    const Row rows[] = {
        {"under the umask 022", nullptr, 022},
        {"in a folder whose default ACL shuts the others out", "u:daemon:rw,o::---", 022},
        {"in a folder whose default ACL lets everybody run files", "u::rwx,g::r-x,o::r-x", 022},
        {"under the umask 077", nullptr, 077},
    };
    for (const auto &[what, acl, mask] : rows) {
        SCOPED_TRACE(what);
        lay_out({});
        if (acl) {
            const Outcome set =
                run_tool({"/usr/bin/env", "setfacl", "-dm", acl, (scratch_ / "out").string()}, scratch_, logs_, fakes_);
            ASSERT_EQ(set.status, 0) << "setfacl (package acl, which tools/ensure-packages.sh installs): " << set.err;
        }
        const mode_t was = umask(mask);
        const int any = open((scratch_ / "out/any").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const Outcome r = run_tool(command_of({"", {"menu_icons_gen.py", "out"}, 0, ""}), scratch_, logs_, fakes_);
        umask(was);
        ASSERT_GE(any, 0) << std::strerror(errno);
        close(any);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(metadata_of(scratch_ / "out/msg_icon.mif"), metadata_of(scratch_ / "out/any"));
    }
}

// Only "no such file" means that an output is not there yet: where the system cannot say what
// stands at its name, or at the end of a link given as the output, or at the name given once the
// link's end is found (the status call fails, here by strace's hand), the program names the reason
// and ends with 1, and the old file keeps its bytes, owner, mode, ACL and attributes, with nothing
// made beside it and the link as it was; it is never taken for missing and replaced by a new file
// of root's, nor written through.
TEST_F(ToolInput, AnOutputWhoseNameCannotBeLookedAtKeepsItsFile)
{
    struct Row {
        std::vector<std::string> command;
        const char *output;           // in out/, there before the run
        const char *error;            // what the status calls on its name fail with
        const char *says;             // part of standard error
        const char *link = nullptr;   // in out/, a link to the output, given in its place
        const char *when = nullptr;   // of the status calls on the link's own name (strace's -P
                                      // resolves a link, so they are told by their order), the one
                                      // that fails; null: each call on the output's name fails
    };
    const Row rows[] = {
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "old", "EIO",
         "mif-view: cannot write out/old: Input/output error\n"},
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "old", "EACCES",
         "mif-view: cannot write out/old: Permission denied\n"},
        {{"efis-headless", "shot-old.run"}, "old", "EIO", "shot-old.run:2: cannot write out/old: Input/output error\n"},
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/link"}, "old", "EIO",
         "mif-view: cannot write out/link: Input/output error\n", "link"},
        // The second: the look through the link, after the first found the link.
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/link"}, "old", "EIO",
         "mif-view: cannot write out/link: Input/output error\n", "link", "2"},
        {{"menu_icons_gen.py", "out"}, "msg_icon.mif", "EIO",
         "menu_icons_gen.py: cannot write out/msg_icon.mif: Input/output error\n"},
        {{"menu_icons_gen.py", "out"}, "msg_icon.mif", "EACCES",
         "menu_icons_gen.py: cannot write out/msg_icon.mif: Permission denied\n"},
    };
    const bool have_python = std::string(EFIS_PYTHON3).find("NOTFOUND") == std::string::npos;
    const uid_t owner = geteuid() == 0 ? kNobody : geteuid();
    for (const Row &row : rows) {
        if (row.command[0].ends_with(".py") && !have_python)
            continue;
        SCOPED_TRACE(row.command[0] + (row.link ? " through a link " : " ") + row.error +
                     (row.when ? std::string(" at call ") + row.when : ""));
        lay_out({});
        const fs::path old = scratch_ / "out" / row.output;
        std::ofstream(old) << kOldContents;
        ASSERT_EQ(chown(old.c_str(), owner, seed_group_), 0) << std::strerror(errno);
        ASSERT_EQ(chmod(old.c_str(), 0640), 0) << std::strerror(errno);
        ASSERT_EQ(setxattr(old.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
        const Outcome set = run_tool({"/usr/bin/env", "setfacl", "-m", "u:daemon:r", old.string()}, scratch_, logs_, fakes_);
        ASSERT_EQ(set.status, 0) << "setfacl (package acl, which tools/ensure-packages.sh installs): " << set.err;
        if (row.link)
            fs::create_symlink(row.output, scratch_ / "out" / row.link);
        const std::string metadata = metadata_of(old);
        const auto before = tree_of(scratch_);
        std::vector<std::string> command = {
            "/usr/bin/env", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=newfstatat", "-e",
            std::string("inject=newfstatat:error=") + row.error + (row.when ? std::string(":when=") + row.when : ""),
            "-P", "out/" + std::string(row.when ? row.link : row.output)};
        const std::vector<std::string> program = command_of({"", row.command, 0, ""});
        command.insert(command.end(), program.begin(), program.end());
        // The sanitizer build's leak check cannot run under the tracer.
        const Outcome r = run_tool(command, scratch_, logs_, fakes_, {.env = {"ASAN_OPTIONS=detect_leaks=0"}});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_EQ(metadata_of(old), metadata);
        EXPECT_EQ(changes(before, tree_of(scratch_)), std::vector<std::string>{});
    }
}

// The icon script, too, takes only "no such file" for nothing there, at each of its looks at an
// output (failing here by a hook in the script's process): the look at the icon's name, the one
// through a link given in its place, and the last look at its temporary before the rename. Each
// ends with 1 and the system's reason, the old icon (another user's private one) as it was and
// nothing left beside it.
TEST_F(ToolInput, AnIconWhoseNameCannotBeLookedAtKeepsItsFile)
{
    if (std::string(EFIS_PYTHON3).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "no python3";
    const char fail_one_look[] = R"(
import errno, os, runpy, sys
script, call, ending = sys.argv[1], sys.argv[2], os.fsencode(sys.argv[3])
sys.argv = [script] + sys.argv[4:]
look, failed = getattr(os, call), []
def fail_first(path, *args, **kwargs):
    if not failed and isinstance(path, (str, bytes)) and os.fsencode(path).endswith(ending):
        failed.append(path)
        raise OSError(errno.EIO, os.strerror(errno.EIO), path)
    return look(path, *args, **kwargs)
setattr(os, call, fail_first)
runpy.run_path(script, run_name="__main__")
)";
    struct Row {
        const char *what;
        const char *call;     // the os function whose first call on a name of that ending fails
        const char *ending;
        bool link;            // out/msg_icon.mif is a link to the icon out/icon
    };
    const Row rows[] = {
        {"the look at its name", "lstat", "out/msg_icon.mif", false},
        {"the look through a link", "stat", "out/msg_icon.mif", true},
        {"the last look at its temporary", "lstat", ".part", false},
    };
    const uid_t owner = geteuid() == 0 ? kNobody : geteuid();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        lay_out({});
        const fs::path icon = scratch_ / (row.link ? "out/icon" : "out/msg_icon.mif");
        std::ofstream(icon) << kOldContents;
        ASSERT_EQ(chown(icon.c_str(), owner, seed_group_), 0) << std::strerror(errno);
        ASSERT_EQ(chmod(icon.c_str(), 0640), 0) << std::strerror(errno);
        if (row.link)
            fs::create_symlink("icon", scratch_ / "out/msg_icon.mif");
        const std::string metadata = metadata_of(icon);
        const auto before = tree_of(scratch_);
        const Outcome r = run_tool({EFIS_PYTHON3, "-c", fail_one_look,
                                    std::string(EFIS_SOURCE_DIR) + "/tools/menu_icons_gen.py", row.call, row.ending,
                                    "out"},
                                   scratch_, logs_, fakes_);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "menu_icons_gen.py: cannot write out/msg_icon.mif: Input/output error\n");
        EXPECT_EQ(metadata_of(icon), metadata);
        EXPECT_EQ(changes(before, tree_of(scratch_)), std::vector<std::string>{});
    }
}

// On a file system with no extended attributes (ramfs) a replaced file keeps its mode and nothing
// fails for want of the attributes, in the icon script and in a C++ tool. Only root may mount one,
// in a mount namespace of its own.
TEST_F(ToolInput, AFileSystemWithoutExtendedAttributesTakesAReplacedFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root mounts a file system";
    struct Row {
        std::vector<std::string> command;
        const char *output;   // in out/, there before the run
        std::string starts, ends;
    };
    const std::string icon = read_text(fs::path(EFIS_SOURCE_DIR) / "menus/images/msg_icon.mif");
    const Row rows[] = {
        {{"menu_icons_gen.py", "out"}, "msg_icon.mif", icon, icon},
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "old", kPngSignature, kPngEnd},
    };
    const bool have_python = std::string(EFIS_PYTHON3).find("NOTFOUND") == std::string::npos;
    for (const Row &row : rows) {
        if (row.command[0].ends_with(".py") && !have_python)
            continue;
        SCOPED_TRACE(row.command[0]);
        lay_out({});
        // $0 is the output's name; the file is copied out before the mount goes with the namespace.
        const std::string replace = "mount -t ramfs ramfs out && printf old > \"out/$0\" && chmod 640 \"out/$0\" && "
                                    "\"$@\" && stat -c %a \"out/$0\" && cp \"out/$0\" made && ls out | grep -c part";
        std::vector<std::string> command = {"/usr/bin/env", "unshare", "--mount", "--propagation", "private", "sh", "-c",
                                            replace, row.output};
        const std::vector<std::string> program = command_of({"", row.command, 0, ""});
        command.insert(command.end(), program.begin(), program.end());
        const Outcome r = run_tool(command, scratch_, logs_, fakes_);
        EXPECT_EQ(r.out, "640\n0\n") << r.err;
        const std::string made = read_text(scratch_ / "made");
        EXPECT_TRUE(made.starts_with(row.starts) && made.ends_with(row.ends)) << made.size() << " bytes";
    }
}

// A file system that fixes every file's mode and owner by itself (exFAT mounted for everybody, a
// FUSE driver without chmod or chown) refuses each change of them, here by strace's hand, with
// EPERM or with ENOSYS: no program takes that for a failure. Each writes what it writes where modes
// can be changed, byte for byte, over an old file (another user's, as root) and as a new one. A
// mode change that fails for another reason (EIO) is a failure: the program names it and ends with
// 1, the old files as they were, never replaced by an owner-only file.
TEST_F(ToolInput, AFileSystemThatFixesModesAndOwnersTakesEveryOutputAndAFailedModeChangeFailsIt)
{
    struct Row {
        std::vector<std::string> command;
        const char *error;            // what every fchmod and fchown fails with
        const char *says = nullptr;   // where set, only fchmod fails, and standard error says this
    };
    const Row rows[] = {
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "EPERM"},
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/new"}, "ENOSYS"},
        {{"menu_icons_gen.py", "out"}, "EPERM"},
        {{"menu_icons_gen.py", "out"}, "ENOSYS"},
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, "EIO",
         "mif-view: cannot write out/old: Input/output error\n"},
        {{"menu_icons_gen.py", "out"}, "EIO", "menu_icons_gen.py: cannot write out/msg_icon.mif: Input/output error\n"},
    };
    const bool have_python = std::string(EFIS_PYTHON3).find("NOTFOUND") == std::string::npos;
    const uid_t owner = geteuid() == 0 ? kNobody : geteuid();
    for (const Row &row : rows) {
        if (row.command[0].ends_with(".py") && !have_python)
            continue;
        SCOPED_TRACE(row.command[0] + " " + row.command.back() + " " + row.error);
        const std::vector<std::string> program = command_of({"", row.command, 0, ""});
        // The old files: out/old, and the icon script's first icon, which it replaces beside new ones.
        auto lay_out_old_files = [&] {
            lay_out({});
            for (const char *name : {"old", "msg_icon.mif"}) {
                const fs::path old = scratch_ / "out" / name;
                std::ofstream(old) << kOldContents;
                ASSERT_EQ(chown(old.c_str(), owner, seed_group_), 0) << std::strerror(errno);
                ASSERT_EQ(chmod(old.c_str(), 0640), 0) << std::strerror(errno);
            }
        };
        lay_out_old_files();
        const Outcome plain = run_tool(program, scratch_, logs_, fakes_);
        ASSERT_EQ(plain.status, 0) << plain.err;
        const auto written = tree_of(scratch_ / "out");
        lay_out_old_files();
        const auto laid = tree_of(scratch_ / "out");
        const auto old_metadata = [this] {
            return metadata_of(scratch_ / "out/old") + ", " + metadata_of(scratch_ / "out/msg_icon.mif");
        };
        const std::string laid_metadata = old_metadata();
        const fs::path trace = logs_ / "trace";
        std::vector<std::string> command = {"/usr/bin/env", "strace", "-f", "-qq", "-o", trace.string(),
                                            "-e", "trace=fchmod,fchown",
                                            "-e", std::string("inject=fchmod:error=") + row.error};
        if (!row.says)
            command.insert(command.end(), {"-e", std::string("inject=fchown:error=") + row.error});
        command.insert(command.end(), program.begin(), program.end());
        // The sanitizer build's leak check cannot run under the tracer.
        const Outcome r = run_tool(command, scratch_, logs_, fakes_, {.env = {"ASAN_OPTIONS=detect_leaks=0"}});
        EXPECT_NE(read_text(trace).find("(INJECTED)"), std::string::npos) << read_text(trace);
        if (row.says) {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
            EXPECT_EQ(changes(laid, tree_of(scratch_ / "out")), std::vector<std::string>{});
            EXPECT_EQ(old_metadata(), laid_metadata);
            continue;
        }
        EXPECT_EQ(r.status, 0) << "strace (which tools/ensure-packages.sh installs): " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(changes(written, tree_of(scratch_ / "out")), std::vector<std::string>{});
    }
}

// Another user who may write the output folder (here a hook in the script's process) swaps the
// icon script's first temporary for a link to a private file: the file keeps its contents and the
// run fails with the reason. Swapped the moment it is made, the output is not turned into the link
// and the link stays where it was put, as nothing of the script's; swapped between the script's
// last look and its rename, the rename has put the link in the output's place, which is no save.
TEST_F(ToolInput, AnIconTemporarySwappedForALinkWritesNoOtherFile)
{
    if (std::string(EFIS_PYTHON3).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "no python3";
    const char swap_first_temporary[] = R"(
import os, runpy, sys
script, victim, when = sys.argv[1], sys.argv[2], sys.argv[3]
sys.argv = [script] + sys.argv[4:]
create, replace, swapped = os.open, os.replace, []
def swap(path):
    if not swapped:
        swapped.append(path)
        os.remove(path)
        os.symlink(victim, path)
def create_then_swap(path, flags, mode=0o777, *, dir_fd=None):
    fd = create(path, flags, mode, dir_fd=dir_fd)
    if flags & os.O_EXCL and when == "made":
        swap(path)
    return fd
def swap_then_replace(source, target):
    swap(source)
    replace(source, target)
os.open = create_then_swap
if when == "renamed":
    os.replace = swap_then_replace
runpy.run_path(script, run_name="__main__")
)";
    struct Row {
        const char *when;
        bool link_at_output;   // else at the temporary's name
    };
    const Row rows[] = {{"made", false}, {"renamed", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.when);
        lay_out({});
        std::ofstream(scratch_ / "out/msg_icon.mif") << kOldContents;
        const fs::path victim = scratch_ / "private";
        std::ofstream(victim) << kOldContents;
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
        const auto before = tree_of(scratch_);
        const Outcome r = run_tool({EFIS_PYTHON3, "-c", swap_first_temporary,
                                    std::string(EFIS_SOURCE_DIR) + "/tools/menu_icons_gen.py", victim.string(),
                                    row.when, "out"},
                                   scratch_, logs_, fakes_);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("menu_icons_gen.py: cannot write out/msg_icon.mif: its temporary was replaced by another "
                             "program\n"),
                  std::string::npos)
            << r.err;
        const std::vector<std::string> expected = {
            row.link_at_output ? "~out/msg_icon.mif" : "+out/msg_icon.mif." + std::to_string(r.pid) + "-0.part"};
        EXPECT_EQ(changes(before, tree_of(scratch_)), expected);
        EXPECT_EQ(read_text(victim), kOldContents);
    }
}

// Another user who opens each of the icon script's temporaries as root writes them, the moment it
// is made and again once it has its identity, before its bytes, is refused while the temporary is
// any wider than its icon: never when made, never for a private icon (here msg_icon.mif, 0600), and
// only once the others have the mode of a new file (0644 under the umask 022).
TEST_F(ToolInput, AnotherUserOpensNoIconTemporaryBeforeItIsAsWideAsItsIcon)
{
    if (std::string(EFIS_PYTHON3).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "no python3";
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to open the temporaries as nobody";
    const char open_as_nobody[] = R"(
import os, runpy, sys
sys.argv = sys.argv[1:]
create, chmod, parts = os.open, os.fchmod, {}
def look(fd, moment):
    child = os.fork()
    if child == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)
        try:
            os.close(create(parts[fd], os.O_RDONLY))
        except OSError:
            os._exit(1)
        os._exit(0)
    if os.waitpid(child, 0)[1] == 0:
        sys.stderr.write("opened %s %s\n" % (os.path.basename(parts[fd]).split(b".")[0].decode(), moment))
def create_then_look(path, flags, mode=0o777, *, dir_fd=None):
    fd = create(path, flags, mode, dir_fd=dir_fd)
    if flags & os.O_EXCL:
        parts[fd] = path
        look(fd, "when made")
    return fd
def chmod_then_look(fd, mode):
    chmod(fd, mode)
    if fd in parts:
        look(fd, "before its bytes")
os.open, os.fchmod = create_then_look, chmod_then_look
runpy.run_path(sys.argv[0], run_name="__main__")
)";
    lay_out({});
    const fs::path icon = scratch_ / "out/msg_icon.mif";
    std::ofstream(icon) << kOldContents;
    fs::permissions(icon, fs::perms::owner_read | fs::perms::owner_write);
    const mode_t was = umask(022);
    const Outcome r = run_tool({EFIS_PYTHON3, "-c", open_as_nobody,
                                std::string(EFIS_SOURCE_DIR) + "/tools/menu_icons_gen.py", "out"},
                               scratch_, logs_, fakes_);
    umask(was);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> opened, expected;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        opened.push_back(line);
    std::sort(opened.begin(), opened.end());
    for (const std::string &made : icon_outputs())
        if (made != "out/msg_icon.mif")
            expected.push_back("opened " + fs::path(made).stem().string() + " before its bytes");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
}

// Each temporary reaches the disk before it is renamed over its file, and the folder's new names
// after (once, for all of them), so that a power cut leaves the old file or the new one whole, never an empty one: the icon
// script's, the tools' (of one output and of several) and the runner's.
TEST_F(ToolInput, EveryWriterSyncsEachTemporaryBeforeItsRenameAndTheFolderAfter)
{
    struct Program {
        std::vector<std::string> command;
        size_t renames;   // of the files it replaces in out/
    };
    const Program programs[] = {
        {{"menu_icons_gen.py", "out"}, icon_outputs().size()},
        {{"mif-view", "{src}/card/SDCARD/SPLASH.MIF", "out/old"}, 1},
        {{"infopage-gen", "out"}, 3},
        {{"efis-headless", "shot-old.run"}, 1},
    };
    const bool have_python = std::string(EFIS_PYTHON3).find("NOTFOUND") == std::string::npos;
    for (const Program &p : programs) {
        if (p.command[0].ends_with(".py") && !have_python)
            continue;
        SCOPED_TRACE(p.command[0]);
        lay_out({});
        std::ofstream(scratch_ / "out/old") << kOldContents;
        const fs::path trace = logs_ / "trace";
        std::vector<std::string> command = {"/usr/bin/env", "strace", "-f", "-y", "-qq", "-o", trace.string(),
                                            "-e", "trace=/^(fsync|fdatasync|rename.*)$"};
        const std::vector<std::string> program = command_of({"", p.command, 0, ""});
        command.insert(command.end(), program.begin(), program.end());
        // The sanitizer build's leak check cannot run under the tracer.
        const Outcome r = run_tool(command, scratch_, logs_, fakes_, {.env = {"ASAN_OPTIONS=detect_leaks=0"}});
        ASSERT_EQ(r.status, 0) << "strace (which tools/ensure-packages.sh installs): " << r.err;
        // "synced NAME" for a file, "synced out/" for the folder, "renamed NAME" for a rename of out/NAME.
        std::vector<std::string> events;
        std::istringstream lines(read_text(trace));
        const std::string folder = (scratch_ / "out").string();
        for (std::string line; std::getline(lines, line);) {
            const size_t open = line.find('<'), close = line.find(">)"), quote = line.find("\"out/");
            if ((line.find(" fsync(") != std::string::npos || line.find(" fdatasync(") != std::string::npos) &&
                open != std::string::npos && close != std::string::npos) {
                const std::string synced = line.substr(open + 1, close - open - 1);
                events.push_back(synced == folder ? "synced out/" : "synced " + fs::path(synced).filename().string());
            } else if (line.find(" rename") != std::string::npos && quote != std::string::npos) {
                events.push_back("renamed " + line.substr(quote + 5, line.find('"', quote + 1) - quote - 5));
            }
        }
        const auto folder_synced = std::find(events.rbegin(), events.rend(), "synced out/");
        const size_t last_folder_sync = size_t(events.rend() - folder_synced) - 1;   // -1 when none
        size_t renames = 0;
        for (size_t i = 0; i < events.size(); i++) {
            if (!events[i].starts_with("renamed "))
                continue;
            renames++;
            const std::string part = events[i].substr(8);
            EXPECT_LT(size_t(std::find(events.begin(), events.end(), "synced " + part) - events.begin()), i)
                << part << " renamed before it was synced";
            EXPECT_TRUE(folder_synced != events.rend() && i < last_folder_sync)
                << part << " renamed after the folder's last sync";
        }
        EXPECT_EQ(renames, p.renames) << read_text(trace);
        // One folder, synced once after all its renames, however many files went into it.
        EXPECT_EQ(std::count(events.begin(), events.end(), "synced out/"), 1) << read_text(trace);
    }
}

// The presenters' comparison in a clone with nothing built names the program it lacks and ends
// with 1, before it looks for a display.
TEST_F(ToolInput, ThePresentersComparisonNamesAMissingBuild)
{
    lay_out({});
    fs::create_directories(scratch_ / "bench");
    fs::copy_file(fs::path(EFIS_SOURCE_DIR) / "bench/compare_presenters.sh", scratch_ / "bench/compare_presenters.sh");
    const Outcome r = run_tool({"/bin/bash", (scratch_ / "bench/compare_presenters.sh").string(), "1", "1"}, scratch_,
                               logs_, fakes_);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("bench/compare_presenters.sh: no build/bin/efis-sim"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(calls_)) << read_text(calls_);
}

// A script on standard input that breaks off with a read error (here a terminal whose other end
// went away) stops the run with the reason and status 2: it never passes as a shorter script, and
// the line the error cut is not played.
TEST_F(ToolInput, TheRunnerRefusesAScriptOnStandardInputThatCannotBeReadToItsEnd)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int other_end = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(other_end, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(other_end, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(other_end, TCSANOW, &raw), 0);
    const std::string script = "print Shape1\nprint Caption";
    ASSERT_EQ(write(other_end, script.data(), script.size()), ssize_t(script.size()));
    close(other_end);   // from now on the terminal's reads fail with EIO once the lines are read

    lay_out({});
    const Outcome r =
        run_tool({std::string(EFIS_BIN_DIR) + "/efis-headless"}, scratch_, logs_, fakes_, {.input = terminal});
    close(terminal);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "Shape1 maroon\n");
    EXPECT_NE(r.err.find("efis-headless: cannot read <stdin>: Input/output error\n"), std::string::npos) << r.err;
}

} // namespace
