// A console reporter that keeps every run's time and counters, and prints
// rows "GOAL <what>: <figure> (goal <= <limit> ms) holds|FAILS" after the
// table. A row whose runs were skipped or filtered out says so.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/GoalLine.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench_goals {

struct Figures {
  double ms = 0.0;
  std::map<std::string, double> counters;
};

class Reporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: the GOAL rows of a log begin their lines.
  Reporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      Figures f;
      f.ms = r.GetAdjustedRealTime() * msPerUnit(r.time_unit);
      for (const auto& c : r.counters) f.counters[c.first] = c.second.value;
      runs_[r.benchmark_name()] = f;
    }
  }
  const Figures* find(const std::string& name) const {
    const auto it = runs_.find(name);
    return it == runs_.end() ? nullptr : &it->second;
  }
  // The largest of pick over the named runs; false when none ran.
  bool largest(const std::vector<std::string>& names, const std::function<double(const Figures&)>& pick,
               double& out) const {
    bool any = false;
    for (const std::string& n : names)
      if (const Figures* f = find(n)) {
        out = any ? std::max(out, pick(*f)) : pick(*f);
        any = true;
      }
    return any;
  }

 private:
  static double msPerUnit(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kMillisecond: return 1.0;
      default: return 1e3;
    }
  }
  std::map<std::string, Figures> runs_;
};

inline void row(const char* what, bool measured, double ms, double limit) {
  const std::string goal = BenchGoal::Format("<= %g ms", limit);
  if (!measured) {
    BenchGoal::Print(what, "not measured in this run", goal, false);
    return;
  }
  BenchGoal::Print(what, BenchGoal::Format("%.1f ms", ms), goal, ms <= limit);
}

}  // namespace bench_goals
