// What a hosted library's new[] + delete[] of 64 kB and of 1 MB (every page
// written) costs in a process set up as Tavro7App is (the program's
// allocator, which every library and plug-in it loads shares), beside the
// same in a process on the system's heap alone. Goal: within twice the
// system heap's cost, or 1 us more. The two hosts run in turn, five times
// each, so that both meet the machine's load alike; each figure is the
// median of a host's runs.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/GoalLine.h"

namespace {

// ns by size from a host's lines; empty when it did not run.
std::map<long, double> hostFigures(const std::string& host) {
  std::map<long, double> figures;
  const std::string command = "'" + host + "' '" + TAVRO_HOSTED_LIBRARY + "'";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return figures;
  char line[256];
  long bytes = 0;
  double ns = 0;
  while (std::fgets(line, sizeof line, out))
    if (std::sscanf(line, "ns %ld %lf", &bytes, &ns) == 2) figures[bytes] = ns;
  if (::pclose(out) != 0) figures.clear();
  return figures;
}

// The median of each size's figures over runs; a size some run lacks is left out.
std::map<long, double> medians(const std::vector<std::map<long, double>>& runs) {
  std::map<long, double> result;
  if (runs.empty()) return result;
  for (const auto& [bytes, ns] : runs.front()) {
    std::vector<double> figures;
    for (const auto& run : runs)
      if (run.count(bytes)) figures.push_back(run.at(bytes));
    if (figures.size() == runs.size()) result[bytes] = BenchGoal::Median(figures);
  }
  return result;
}

}  // namespace

int main() {
  std::vector<std::map<long, double>> programRuns, systemRuns;
  for (int run = 0; run < 5; ++run) {
    programRuns.push_back(hostFigures(TAVRO_HOSTED_PROGRAM_HOST));
    systemRuns.push_back(hostFigures(TAVRO_HOSTED_SYSTEM_HOST));
  }
  const std::map<long, double> program = medians(programRuns), system = medians(systemRuns);
  for (const long bytes : {64l << 10, 1l << 20}) {
    const std::string what = BenchGoal::Format("hosted library new[] + delete[] of %ld kB (pages written) in "
                                               "Tavro7App's allocator, against the system heap",
                                               bytes >> 10);
    const auto p = program.find(bytes), s = system.find(bytes);
    if (p == program.end() || s == system.end()) {
      BenchGoal::Print(what, "not measured: a host did not run", "within 2x or +1 us", false);
      continue;
    }
    const double ours = p->second / 1000.0, heap = s->second / 1000.0;
    BenchGoal::Print(what, BenchGoal::Format("%.3f us against %.3f us", ours, heap), "within 2x or +1 us",
                     ours <= 2.0 * heap || ours <= heap + 1.0);
  }
  return 0;
}
