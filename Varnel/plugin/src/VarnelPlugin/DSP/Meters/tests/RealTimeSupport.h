#pragma once

// What the meters' real-time tests share: a host that counts as processing,
// channel buffers for the largest block, a block-size table from 1 to 4096
// frames, and a processing thread that runs each block with its heap calls
// counted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/HeapCounter.h"
#include "tests/support/ProcessingThread.h"
#include "tests/support/TestElementHost.h"

namespace MeterTest {

constexpr unsigned kMaxBlock = 4096;
// Odd sizes, the chunk grid's and the fixed block's, and the largest.
constexpr unsigned kBlockSizes[] = {1, 3, 64, 127, 128, 512, 1000, 1024, 4096, 17, 2048};
constexpr unsigned kBlockSizeCount = sizeof kBlockSizes / sizeof kBlockSizes[0];

class RealTimeRig {
 public:
  RealTimeRig(const char* name, unsigned channels)
      : host(String(name), kMaxBlock), buffers_(channels, std::vector<float>(kMaxBlock)), pointers_(channels) {
    host.forceProcessing = true;
    for (unsigned c = 0; c < channels; ++c) pointers_[c] = buffers_[c].data();
  }

  // The next n frames of every channel: a sine of `amplitude` at
  // base + step * channel Hz (48 kHz).
  void Fill(unsigned n, double amplitude, double base, double step) {
    for (unsigned c = 0; c < buffers_.size(); ++c)
      for (unsigned i = 0; i < n; ++i)
        buffers_[c][i] = float(amplitude * std::sin(2 * M_PI * (base + step * c) * double(position_ + i) / 48000));
    position_ += n;
  }

  // One block of e on the processing thread; the heap calls made there.
  unsigned Run(::DSP::Element& e, unsigned frames) {
    return audio_.Run([&]() { host.ProcessBlock(e, frames, frames ? pointers_.data() : nullptr); });
  }

  TestSupport::TestElementHost host;

 private:
  std::vector<std::vector<float>> buffers_;
  std::vector<float*> pointers_;
  TestSupport::ProcessingThread audio_;
  uint64_t position_ = 0;
};

}  // namespace MeterTest
