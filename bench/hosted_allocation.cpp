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

// ns by size from a host's lines of `key`; empty when it did not run.
std::map<long, double> hostFigures(const std::string& host, const char* key = "ns") {
  std::map<long, double> figures;
  const std::string command = "'" + host + "' '" + TAVRO_HOSTED_LIBRARY + "'";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return figures;
  char line[256];
  long bytes = 0;
  double ns = 0;
  char word[16];
  while (std::fgets(line, sizeof line, out))
    if (std::sscanf(line, "%15s %ld %lf", word, &bytes, &ns) == 3 && std::string(word) == key) figures[bytes] = ns;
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
  std::vector<std::map<long, double>> programRuns, systemRuns, programThreads, systemThreads;
  for (int run = 0; run < 5; ++run) {
    programRuns.push_back(hostFigures(TAVRO_HOSTED_PROGRAM_HOST));
    systemRuns.push_back(hostFigures(TAVRO_HOSTED_SYSTEM_HOST));
  }
  for (int run = 0; run < 3; ++run) {
    programThreads.push_back(hostFigures(TAVRO_HOSTED_PROGRAM_HOST, "ns8"));
    systemThreads.push_back(hostFigures(TAVRO_HOSTED_SYSTEM_HOST, "ns8"));
  }
  // A figure, not a goal: the program's allocator has one arena, whose lock
  // threads that allocate large blocks at the same moment share.
  const std::map<long, double> programAtOnce = medians(programThreads), systemAtOnce = medians(systemThreads);
  for (const long bytes : {64l << 10, 1l << 20}) {
    const auto p = programAtOnce.find(bytes), s = systemAtOnce.find(bytes);
    if (p != programAtOnce.end() && s != systemAtOnce.end())
      std::printf("hosted library new[] + delete[] of %ld kB on 8 threads at once, each: %.3f us in Tavro7App's "
                  "allocator against %.3f us on the system heap (a figure, not a goal)\n",
                  bytes >> 10, p->second / 1000.0, s->second / 1000.0);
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
