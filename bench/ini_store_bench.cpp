// Cost of a settings store and of a load as the file grows: both go through the file once, so a
// file ten times larger takes about ten times as long (a check of each key against every earlier
// one once made a store into 1 MB take a second, against 14 ms for 100 KB).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "serial/ini_store.h"

namespace {

// A settings file of about `size` bytes: one section of keys, as many as fill it, in a folder of
// its own that goes when the benchmark ends.
class LargeSettings {
public:
    explicit LargeSettings(long size)
    {
        std::string folder = (std::filesystem::temp_directory_path() / "efis-ini-bench-XXXXXX").string();
        dir_ = mkdtemp(folder.data()) ? folder : "";
        path_ = dir_ + "/large.ini";
        std::string text = "[Large]\n";
        char line[64];
        for (int n = 0; long(text.size()) < size; n++) {
            std::snprintf(line, sizeof line, "Key%06d=the value of setting %06d\n", n, n);
            text += line;
        }
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~LargeSettings() { std::filesystem::remove_all(dir_); }
    const std::string &path() const { return path_; }

private:
    std::string dir_, path_;
};

// A store of a component's section beside the large one, and a change of one of its keys.
void BM_SettingsStore(benchmark::State &state)
{
    LargeSettings file(state.range(0));
    for (auto _ : state) {
        const int err = IniFile::update(file.path(), [](IniFile &ini) {
            ini.write("Large", "Key000000", "changed");
            ini.write("GPS", "Port", "/dev/ttyUSB0");
        });
        if (err)
            state.SkipWithError("the store failed");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SettingsStore)->Arg(100 << 10)->Arg(1000 << 10)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_SettingsLoad(benchmark::State &state)
{
    LargeSettings file(state.range(0));
    for (auto _ : state) {
        IniFile ini;
        if (ini.load(file.path()))
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(ini.has("Large", "Key000000"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SettingsLoad)->Arg(100 << 10)->Arg(1000 << 10)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
