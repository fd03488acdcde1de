#pragma once

#include <cstdint>
#include <vector>

namespace history_test {

// The end positions of a view's history entries, oldest first.
template <typename View>
std::vector<int64_t> positions(const View& v) {
  std::vector<int64_t> out;
  for (const auto& e : v.getHistory()) out.push_back(e.endPosition);
  return out;
}

}  // namespace history_test
