#include "host/core/card.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "unitdata/hal.h"

namespace fs = std::filesystem;

namespace {

std::string s_root = "SDCARD";
long s_ops_left = -1;   // card operations before the power goes; negative: it stays on
long s_ops_done;
bool s_noreplace_refused;   // tests: as on a file system without RENAME_NOREPLACE
CardSync s_failing_syncs = CardSync::none;   // tests: the syncs that fail
long s_file_syncs, s_folder_syncs;           // tests: the syncs asked for

// Counts one card operation; false once the power has gone.
bool powered()
{
    s_ops_done++;
    if (s_ops_left < 0)
        return true;
    if (s_ops_left == 0)
        return false;
    s_ops_left--;
    return true;
}

// The one sync step: every change the layer calls done has been through here.
int sync_path(const std::string &path, int flags)
{
    const bool folder = (flags & O_DIRECTORY) != 0;
    (folder ? s_folder_syncs : s_file_syncs)++;
    if (s_failing_syncs == (folder ? CardSync::folders : CardSync::files)) {
        errno = EIO;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int r = ::fsync(fd);
    // A file system that cannot sync a folder has nothing of it waiting to be written.
    if (r != 0 && errno == EINVAL && folder)
        r = 0;
    ::close(fd);
    return r;
}

int sync_folder_of(const std::string &path)
{
    const fs::path folder = fs::path(path).parent_path();
    return sync_path(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY);
}

// The rename of a file system that cannot refuse to overwrite by itself. The unit is the card's
// only writer and makes one file call at a time, so a name free at the look is free at the
// rename; rename(2) is one step, so the file has one name whenever the power goes. No temporary
// name or second link: either would be a second copy in the folder after a power loss.
int rename_if_free(const std::string &from, const std::string &to)
{
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::rename(from.c_str(), to.c_str());
}

bool iequal(const std::string &a, const std::string &b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool iless(const std::string &a, const std::string &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

// Splits a unit path into components; the leading "SDCARD" names the card itself.
std::vector<std::string> unit_components(const char *unit_path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (const char *p = unit_path; *p; p++) {
        if (*p == '\\' || *p == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

int hal_list(const char *unit_dir, const char *suffix, void (*each)(const char *, void *), void *ctx)
{
    if (!powered())
        return -1;
    std::string dir = card_host_path(unit_dir);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return -1;
    std::vector<std::string> names = card_list(unit_dir, suffix);
    for (const auto &n : names)
        each(n.c_str(), ctx);
    return int(names.size());
}

} // namespace

void card_set_root(const std::string &folder)
{
    s_root = folder;
}

const std::string &card_root()
{
    return s_root;
}

bool card_use_folder(const std::string &folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    card_set_root(folder + "/SDCARD");
    return true;
}

std::string card_host_path(const char *unit_path)
{
    std::vector<std::string> parts = unit_components(unit_path);
    if (parts.empty() || !iequal(parts[0], "SDCARD"))
        return {};
    fs::path path = s_root;
    for (size_t i = 1; i < parts.size(); i++) {
        if (parts[i] == "." || parts[i] == "..")
            return {};   // the unit never leaves its card
        std::string name = parts[i];
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (const auto &entry : fs::directory_iterator(path, ec)) {
                std::string existing = entry.path().filename().string();
                if (iequal(existing, name)) {
                    name = existing;
                    break;
                }
            }
        }
        path /= name;
    }
    return path.string();
}

FILE *card_open(const char *unit_path, const char *mode)
{
    if (!powered())
        return nullptr;
    std::string path = card_host_path(unit_path);
    if (path.empty())
        return nullptr;
    return std::fopen(path.c_str(), mode);
}

int card_create(const char *unit_path, bool empty)
{
    if (!powered())
        return -1;
    const std::string path = card_host_path(unit_path);
    if (path.empty())
        return -1;
    // A file kept as it is needs no writing: one that cannot be written is kept too.
    const int fd = ::open(path.c_str(), (empty ? O_WRONLY | O_TRUNC : O_RDONLY) | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::close(fd) != 0)
        return -1;
    // The file's length, then the folder's entry naming it, are on the card before the file is
    // called made; a power loss before that is one more step of the fault switch. A file that
    // was there already is synced too: an earlier create may have failed at its sync.
    if (!powered() || sync_path(path, O_RDONLY) != 0)
        return -1;
    return sync_folder_of(path);
}

int card_remove(const char *unit_path)
{
    if (!powered())
        return -1;
    const std::string path = card_host_path(unit_path);
    if (path.empty() || std::remove(path.c_str()) != 0)
        return -1;
    // The removal is called done only once the folder is on the card; a power loss before that
    // is one more step of the fault switch.
    if (!powered())
        return -1;
    return sync_folder_of(path);
}

int card_rename(const char *from, const char *to)
{
    if (!powered())
        return -1;
    // The target is matched in any letter case, so a name the card holds as "trip.ert" is
    // taken for "TRIP.ERT" too and refused.
    const std::string a = card_host_path(from), b = card_host_path(to);
    if (a.empty() || b.empty())
        return -1;
    int r = -1;
    if (s_noreplace_refused)
        errno = EINVAL;
    else
        r = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
        r = rename_if_free(a, b);
    if (r != 0)
        return -1;
    // The new name is called done only once the folder holding it is on the card; a power loss
    // before that is one more step of the fault switch.
    if (!powered() || sync_folder_of(b) != 0)
        return -1;
    return fs::path(a).parent_path() == fs::path(b).parent_path() ? 0 : sync_folder_of(a);
}

int card_replace(const char *temp, const char *path)
{
    if (!powered())
        return -1;
    const std::string from = card_host_path(temp), to = card_host_path(path);
    if (from.empty() || to.empty())
        return -1;
    // The copy's bytes are on the card before its name takes the original's place, and the
    // folder's new entry is on the card before the save is called done.
    if (sync_path(from, O_RDONLY) != 0 || ::rename(from.c_str(), to.c_str()) != 0)
        return -1;
    return sync_folder_of(to);
}

void card_stop_after(long operations)
{
    s_ops_left = operations;
    s_ops_done = 0;
}

long card_operations()
{
    return s_ops_done;
}

void card_refuse_noreplace(bool refuse)
{
    s_noreplace_refused = refuse;
}

void card_fail_syncs(CardSync which)
{
    s_failing_syncs = which;
}

long card_syncs(CardSync which)
{
    return which == CardSync::files ? s_file_syncs : which == CardSync::folders ? s_folder_syncs : 0;
}

std::vector<std::string> card_list(const char *unit_dir, const char *suffix)
{
    std::vector<std::string> names;
    std::string dir = card_host_path(unit_dir);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return names;
    std::string suf = suffix ? suffix : "";
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        std::string name = entry.path().filename().string();
        if (name.size() >= suf.size() && iequal(name.substr(name.size() - suf.size()), suf))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), iless);
    return names;
}

void card_install_hal()
{
    g_hal_host.card_open = card_open;
    g_hal_host.card_create = card_create;
    g_hal_host.card_remove = card_remove;
    g_hal_host.card_rename = card_rename;
    g_hal_host.card_replace = card_replace;
    g_hal_host.card_list = hal_list;
}
