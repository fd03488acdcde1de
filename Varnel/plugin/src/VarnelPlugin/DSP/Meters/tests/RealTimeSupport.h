#pragma once

// What the meters' real-time tests share: a host that counts as processing,
// channel buffers for the largest block, a block-size table from 1 to 4096
// frames, and a processing thread that runs each block with its heap calls
// counted; and a processing thread that races the UI side.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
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

// A processing thread that runs blocks while the UI side works, the two kept
// in step with each other (see Pace): block k has 1 + (k * stride) % maxFrames
// frames of two channels, filled frame by frame by fill(position, left, right)
// and handed to process(frames, channels).
class RacingAudio {
 public:
  template <typename Fill, typename Process>
  RacingAudio(unsigned stride, unsigned maxFrames, Fill fill, Process process)
      : thread_([this, stride, maxFrames, fill, process]() mutable {
          std::vector<float> l(maxFrames), r(maxFrames);
          float* channels[2] = {l.data(), r.data()};
          uint64_t position = 0;
          for (unsigned k = 0; !stop_.load(); ++k) {
            // Never more than a few blocks ahead of the UI side (see Pace).
            while (blocks_.load() > steps_.load() / 2 + kLead && !stop_.load()) std::this_thread::yield();
            const unsigned n = 1 + (k * stride) % maxFrames;
            for (unsigned i = 0; i < n; ++i) fill(position + i, l[i], r[i]);
            position += n;
            process(n, channels);
            ++blocks_;
          }
        }) {}
  ~RacingAudio() { Stop(); }

  unsigned Blocks() const { return blocks_.load(); }
  // Called by the UI side before each of its steps. At most two UI steps per
  // block: the commands the UI side posts never pile up faster than a slow
  // (instrumented) processing thread takes them. And the processing thread
  // at most kLead blocks ahead: on a loaded machine it would otherwise run
  // most of its blocks while the UI thread waits to be scheduled, and the two
  // would hardly race (streams went round 5 times in 300 blocks).
  void Pace(unsigned step) {
    steps_.store(step);
    while (blocks_.load() < step / 2) std::this_thread::yield();
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  static constexpr unsigned kLead = 2;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> blocks_{0};
  std::atomic<unsigned> steps_{0};
  std::thread thread_;
};

}  // namespace MeterTest
