#pragma once
// Two pieces of work timed in turn in one process (ours, peer, ours,
// peer, ...), so that both see the same machine: each repetition times a
// fixed number of calls of each, and the report gives the median, the range
// and every repetition's ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/Harness.h"

namespace Bench {

inline double Seconds(const std::function<void()>& work, int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Calls of `work` that take about `seconds`.
inline int CallsFor(const std::function<void()>& work, double seconds) {
  work();
  int calls = 1;
  for (;;) {
    const double t = Seconds(work, calls);
    if (t >= seconds / 4 || calls >= (1 << 24)) return std::max(1, int(double(calls) * seconds / std::max(t, 1e-9)));
    calls *= 4;
  }
}

struct PairResult {
  std::vector<double> ours, peer, ratios;  // rates (work units a second), and ours / peer
};

// `units`: what one call does (pixels, sprites), for the rates.
inline PairResult RunPair(const std::function<void()>& ours, double oursUnits, const std::function<void()>& peer,
                          double peerUnits, int repetitions, double secondsEach = 0.05) {
  const int oursCalls = CallsFor(ours, secondsEach), peerCalls = CallsFor(peer, secondsEach);
  PairResult r;
  for (int i = 0; i < repetitions; ++i) {
    const double a = oursUnits * oursCalls / Seconds(ours, oursCalls);
    const double b = peerUnits * peerCalls / Seconds(peer, peerCalls);
    r.ours.push_back(a);
    r.peer.push_back(b);
    r.ratios.push_back(a / b);
  }
  return r;
}

// One line per figure: the median rate of each side with its range, the
// median ratio against its goal, and the ratio of every repetition.
inline bool Report(const std::string& name, const PairResult& r, const char* unit, double scale, double goal) {
  auto range = [&](const std::vector<double>& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f [%.0f..%.0f]", Median(v) * scale,
                  *std::min_element(v.begin(), v.end()) * scale, *std::max_element(v.begin(), v.end()) * scale);
    return std::string(text);
  };
  const double ratio = Median(r.ratios);
  const bool met = ratio >= goal;
  std::printf("%-34s ours %s %s  peer %s  ratio %.2f (goal >= %.2f: %s)  each:", name.c_str(), range(r.ours).c_str(),
              unit, range(r.peer).c_str(), ratio, goal, met ? "met" : "MISSED");
  for (double x : r.ratios) std::printf(" %.2f", x);
  std::printf("\n");
  return met;
}

}  // namespace Bench
