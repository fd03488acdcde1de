#pragma once

#include <cstddef>
#include <vector>

namespace TestSupport {

// Planar test audio: one zeroed vector per channel and a pointer table.
struct PlanarAudio {
  PlanarAudio(unsigned channels, unsigned frames) : data(channels, std::vector<float>(frames, 0.0f)) {
    for (auto& c : data) ptrs.push_back(c.data());
  }
  // The pointer table, refreshed in case a channel was resized.
  float** get() {
    for (size_t c = 0; c < data.size(); ++c) ptrs[c] = data[c].data();
    return ptrs.data();
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
};

}  // namespace TestSupport
