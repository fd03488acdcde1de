/*
 * Splits a key into an optional prefix, a band number and the rest, then gathers the keys that
 * differ only in that number.
 */
#include "dsp/chain/BandGroups.h"

#include <map>
#include <string>

namespace DSP {

std::vector<std::vector<String>> BandGroupsByName(const Controller::KeyValueCodingMap& source) {
  std::map<std::string, std::map<int, String>> groups;
  for (const auto& entry : source) {
    const std::string key = entry.first.StdString();
    const std::string aux = "Aux: ";
    const size_t start = key.compare(0, aux.size(), aux) == 0 ? aux.size() : 0;
    if (key.compare(start, 5, "Band ") != 0) continue;
    size_t end = start + 5;
    while (end < key.size() && key[end] >= '0' && key[end] <= '9') ++end;
    if (end == start + 5 || end >= key.size() || key[end] != ' ') continue;
    const int band = std::stoi(key.substr(start + 5, end - start - 5));
    // The number is cut out of the group's key: "Aux: Band 12 Gain" joins the group "Aux:  Gain"
    // as band 12. The int key puts band 10 after band 2, which text order would not.
    groups[key.substr(0, start) + key.substr(end)][band] = entry.first;
  }
  std::vector<std::vector<String>> out;
  for (const auto& g : groups) {
    if (g.second.size() < 2) continue;
    out.emplace_back();
    for (const auto& b : g.second) out.back().push_back(b.second);
  }
  return out;
}

}  // namespace DSP
