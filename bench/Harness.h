#pragma once
// The measuring harness every benchmark here uses: the contenders of one
// figure (ours first, then its peers) are timed in turn within each
// repetition (ours, peer, ours, peer, ...), so that a change in the
// machine's load falls on all of them alike. Each timing repeats its
// contender's run until it lasts long enough to read, and keeps the wall
// time, the process's CPU time and the calling thread's CPU time per run.
//
// Printed, one figure per line: `figure.name value unit` with the median,
// then the range and the number of repetitions; for each peer the ratio
// to ours of each repetition and their median; `goal` lines say whether a
// target is met. scripts/bench.sh collects these lines.
//
//   const auto t = Bench::Interleave({{"orvane", [&] { Draw(); }}, {"sdl2", [&] { SdlDraw(); }}});
//   Bench::PrintRates("sprites.aligned.32", t, pixelsPerRun / 1e6, "Mpix/s");
//   Bench::Goal("sprites.aligned.32.orvane_vs_sdl2", Bench::MedianRatio(t[0], t[1]), 1.0);
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace Bench {

struct Contender {
  std::string name;
  std::function<void()> run;
};

struct Options {
  int repetitions = 7;      // at least 5
  double minSeconds = 0.2;  // each timing runs this long at least
  // Runs of each contender per timing; 0: chosen from a first run so the
  // timing lasts minSeconds.
  int runs = 0;
};

// One contender's timings: seconds per run, one entry per repetition.
struct Timings {
  std::string name;
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<double> threadCpu;  // of the calling thread alone
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The repetitions from the BENCH_REPETITIONS variable, if it is set.
inline Options FromEnvironment(Options options = {}) {
  if (const char* r = std::getenv("BENCH_REPETITIONS"); r && std::atoi(r) >= 5) options.repetitions = std::atoi(r);
  return options;
}

// Times the contenders interleaved, repetition by repetition.
inline std::vector<Timings> Interleave(const std::vector<Contender>& contenders, Options options = FromEnvironment()) {
  options.repetitions = std::max(options.repetitions, 5);
  std::vector<Timings> timings(contenders.size());
  std::vector<int> runs(contenders.size(), options.runs);
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    timings[c].name = contenders[c].name;
    if (runs[c] > 0) continue;
    // A first run, not counted: warms the caches and sets the run count.
    const double begin = WallSeconds();
    contenders[c].run();
    const double once = std::max(WallSeconds() - begin, 1e-9);
    runs[c] = int(std::clamp(std::ceil(options.minSeconds / once), 1.0, 1e7));
  }
  for (int r = 0; r < options.repetitions; ++r)
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      const double wall = WallSeconds(), cpu = ProcessCpuSeconds(), own = ThreadCpuSeconds();
      for (int i = 0; i < runs[c]; ++i) contenders[c].run();
      timings[c].wall.push_back((WallSeconds() - wall) / runs[c]);
      timings[c].cpu.push_back((ProcessCpuSeconds() - cpu) / runs[c]);
      timings[c].threadCpu.push_back((ThreadCpuSeconds() - own) / runs[c]);
    }
  return timings;
}

// How many times faster `ours` ran than `peer`, repetition by repetition.
inline std::vector<double> Ratios(const Timings& ours, const Timings& peer) {
  std::vector<double> r;
  for (std::size_t i = 0; i < ours.wall.size() && i < peer.wall.size(); ++i) r.push_back(peer.wall[i] / ours.wall[i]);
  return r;
}
inline double MedianRatio(const Timings& ours, const Timings& peer) { return Median(Ratios(ours, peer)); }

inline std::string Join(const std::vector<double>& values, const char* format) {
  std::string s;
  char buffer[64];
  for (double v : values) {
    std::snprintf(buffer, sizeof buffer, format, v);
    if (!s.empty()) s += ' ';
    s += buffer;
  }
  return s;
}

// `figure.name value unit`: the median of `values`, with their range.
inline void PrintValue(const std::string& name, const std::vector<double>& values, const char* unit,
                       const char* format = "%.1f") {
  if (values.empty()) return;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const std::string f = std::string("%s ") + format + " %s (median of %zu; range " + format + ".." + format + ")\n";
  std::printf(f.c_str(), name.c_str(), Median(values), unit, values.size(), *low, *high);
}

// The ratio of `ours` to `peer` (how many times faster ours ran), each
// repetition's and their median, as `figure.ours_vs_peer`.
inline void PrintRatio(const std::string& figure, const Timings& ours, const Timings& peer) {
  const auto r = Ratios(ours, peer);
  std::printf("%s.%s_vs_%s %.2f x (median; each repetition: %s)\n", figure.c_str(), ours.name.c_str(),
              peer.name.c_str(), Median(r), Join(r, "%.2f").c_str());
}

// Each contender's rate, `work` units per run, as `figure.name rate unit`;
// then the ratio of the first contender to each other one.
inline void PrintRates(const std::string& figure, const std::vector<Timings>& timings, double work, const char* unit,
                       const char* format = "%.0f") {
  for (const Timings& t : timings) {
    std::vector<double> rates;
    for (double s : t.wall) rates.push_back(work / s);
    PrintValue(figure + "." + t.name, rates, unit, format);
  }
  for (std::size_t i = 1; i < timings.size(); ++i) PrintRatio(figure, timings[0], timings[i]);
}

// Wall and CPU time per run, in milliseconds, as `figure.name.wall` and
// `figure.name.cpu`.
inline void PrintTimes(const std::string& figure, const std::vector<Timings>& timings) {
  for (const Timings& t : timings) {
    std::vector<double> wall, cpu;
    for (double s : t.wall) wall.push_back(s * 1e3);
    for (double s : t.cpu) cpu.push_back(s * 1e3);
    PrintValue(figure + "." + t.name + ".wall", wall, "ms", "%.2f");
    PrintValue(figure + "." + t.name + ".cpu", cpu, "ms", "%.2f");
  }
}

// `goal name: value (target >= goal) met` or `... not met`; with
// `atMost`, the value must not exceed the goal.
inline bool Goal(const std::string& name, double value, double goal, bool atMost = false) {
  const bool met = atMost ? value <= goal : value >= goal;
  std::printf("goal %s: %.2f (target %s %.2f) %s\n", name.c_str(), value, atMost ? "<=" : ">=", goal,
              met ? "met" : "not met");
  return met;
}

}  // namespace Bench
