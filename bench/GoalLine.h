#pragma once

// The one form in which a benchmark says whether a goal holds:
//   GOAL <what>: <figure> (goal <goal>) holds|FAILS
// `make bench` lists these lines at the end of its run. A goal that fails is
// reported, never a reason to stop: the program still exits with 0.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace BenchGoal {

inline void Print(const std::string& what, const std::string& figure, const std::string& goal, bool holds) {
  std::printf("GOAL %s: %s (goal %s) %s\n", what.c_str(), figure.c_str(), goal.c_str(), holds ? "holds" : "FAILS");
  std::fflush(stdout);
}

// printf-style formatting of one figure.
template <typename... A>
std::string Format(const char* format, A... a) {
  char text[128];
  std::snprintf(text, sizeof text, format, a...);
  return text;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 != 0 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

}  // namespace BenchGoal
