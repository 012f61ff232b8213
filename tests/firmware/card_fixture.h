// A scratch card folder for tests of the unit's card files, with helpers to put files on it and
// read them back. It goes on top of any fixture: ScratchCardTest<MenuTest> tests a set-up page
// that saves to the card.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/core/card.h"
#include "nav/waypoints.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

// A new waypoint as the editor leaves it, `name` (up to 6 characters) and `description`, at
// N10 E20 and 0 ft, saved to the waypoint file; true when the save says DONE.
inline bool save_new_waypoint(const char *name, const char *description)
{
    g_settings.latlon_format = 0;
    g_settings.altitude_unit = 0;
    g_wpt_edit_mode = WPT_MODE_NEW;
    std::snprintf(g_wpt_short_name, sizeof g_wpt_short_name, "%-6s", name);
    std::snprintf(g_wpt_long_name, sizeof g_wpt_long_name, "%-27s", description);
    std::snprintf(g_wpt_lat_text, sizeof g_wpt_lat_text, "%s", "N10\xB0" "00.000");
    std::snprintf(g_wpt_lon_text, sizeof g_wpt_lon_text, "%s", "E020\xB0" "00.000");
    g_wpt_alt_entry = 0;
    g_wpt_record.type = 0;
    return nav_wpt_file_write();
}

template <class Base>
class ScratchCardTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        old_root_ = card_root();
        old_hal_ = g_hal_host;
        // ctest runs each test in its own process, side by side.
        dir_ = std::filesystem::temp_directory_path() / ("card_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        card_set_root(dir_.string());
        card_install_hal();
    }
    void TearDown() override
    {
        card_refuse_noreplace(false);
        card_fail_syncs(CardSync::none);
        card_fail_calls_clear();
        std::filesystem::remove_all(dir_);
        card_set_root(old_root_);
        g_hal_host = old_hal_;
        Base::TearDown();
    }

    void put_file(const std::string &name, const std::vector<char> &bytes)
    {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::vector<char> file(const std::string &name)
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string &name) { return std::filesystem::exists(dir_ / name); }
    // The names on the card, sorted.
    std::vector<std::string> names()
    {
        std::vector<std::string> n;
        for (const auto &e : std::filesystem::directory_iterator(dir_))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    // Every file off the card.
    void clear()
    {
        for (const auto &name : names())
            std::filesystem::remove(dir_ / name);
    }

    // A waypoint record at 47 N 8 E, 0 ft, under `name`.
    static WaypointRecord waypoint(const char *name)
    {
        WaypointRecord r{};
        r.lat = 47 * WPT_UNITS_PER_DEGREE;
        r.lon = 8 * WPT_UNITS_PER_DEGREE;
        r.altitude = 1000;   // feet + 1000
        r.name_len = uint8_t(std::strlen(name));
        std::memcpy(r.name, name, r.name_len);
        return r;
    }
    // A waypoint or route file of such records, in the order named.
    static std::vector<char> records(std::initializer_list<const char *> names)
    {
        std::vector<char> bytes;
        for (const char *n : names) {
            const WaypointRecord r = waypoint(n);
            const char *p = reinterpret_cast<const char *>(&r);
            bytes.insert(bytes.end(), p, p + sizeof r);
        }
        return bytes;
    }

    // The record names of a waypoint or route file's bytes, in file order.
    static std::vector<std::string> record_names(const char *bytes, size_t size)
    {
        std::vector<std::string> names;
        for (size_t at = 0; at + sizeof(WaypointRecord) <= size; at += sizeof(WaypointRecord)) {
            WaypointRecord r;
            std::memcpy(&r, bytes + at, sizeof r);
            char name[8];
            nav_wpt_name(r, name);
            names.push_back(name);
        }
        return names;
    }

    std::filesystem::path dir_;

private:
    std::string old_root_;
    HalHost old_hal_;
};

using CardTest = ScratchCardTest<::testing::Test>;
