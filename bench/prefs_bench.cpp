// Cost of saving and loading a typical progress file of 100 keys.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/prefs_store.h"

namespace {

namespace fs = std::filesystem;
using busline::PrefsStore;

struct BenchDir {
  fs::path path;
  BenchDir() {
    std::string tmpl = (fs::temp_directory_path() / "busline-prefs-bench-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Bus_<n>IsUnlock-like keys; built with append, as operator+ on a temporary trips a GCC 12 false -Wrestrict.
std::string key_name(int i) {
  std::string key = "Bus_";
  key += std::to_string(i);
  key += "IsUnlock";
  return key;
}

void fill(PrefsStore& store) {
  for (int i = 0; i < 100; ++i) store.set_int(key_name(i), i * 31);
}

// A full atomic save: temp file, fsync, backup link, rename, directory fsync.
void BM_Flush100Keys(benchmark::State& state) {
  BenchDir dir;
  PrefsStore store(dir.path / "prefs.txt");
  fill(store);
  store.flush();
  int32_t points = 0;
  for (auto _ : state) {
    store.set_int("Points", ++points);
    if (!store.flush()) state.SkipWithError("flush failed");
  }
}
BENCHMARK(BM_Flush100Keys)->Unit(benchmark::kMicrosecond);

void BM_Load100Keys(benchmark::State& state) {
  BenchDir dir;
  const fs::path file = dir.path / "prefs.txt";
  {
    PrefsStore store(file);
    fill(store);
    store.flush();
  }
  for (auto _ : state) {
    PrefsStore store(file);
    benchmark::DoNotOptimize(store.get_int("Bus_99IsUnlock"));
  }
}
BENCHMARK(BM_Load100Keys)->Unit(benchmark::kMicrosecond);

// The format alone, without the file system.
void BM_SerializeParse100Keys(benchmark::State& state) {
  busline::PrefsMap values;
  for (int i = 0; i < 100; ++i) values[key_name(i)] = i * 31;
  for (auto _ : state) {
    const std::string text = busline::serialize_prefs(values);
    benchmark::DoNotOptimize(busline::parse_prefs(text, nullptr));
  }
}
BENCHMARK(BM_SerializeParse100Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
