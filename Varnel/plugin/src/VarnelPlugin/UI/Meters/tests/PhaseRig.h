#pragma once

// A phase element on a heap host whose processing state the test sets, fed
// with planar blocks; Pump runs the element's UI side, which delivers the
// published results to the subscribed views.

#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "tests/support/HeapElementHost.h"

namespace meter_views_test {

using Ormelin::DSP::Meter::Phase::BalanceResult;
using Ormelin::DSP::Meter::Phase::BalanceStreamSpec;
using Ormelin::DSP::Meter::Phase::CorrelationResult;
using Ormelin::DSP::Meter::Phase::CorrelationStreamSpec;
using Ormelin::DSP::Meter::Phase::Phase;

class Host : public TestSupport::HeapElementHost {
 public:
  Host() : HeapElementHost(4096) {}
  bool IsProcessing() override { return processing.load(); }
  std::atomic<bool> processing{true};
};

typedef std::function<float(unsigned channel, uint64_t frame)> Source;

inline Source Sine(double left, double right, double hz = 997.0, double rate = 48000.0) {
  return [=](unsigned c, uint64_t i) {
    return float((c ? right : left) * std::sin(2.0 * M_PI * hz * double(i) / rate));
  };
}

struct PhaseRig {
  explicit PhaseRig(unsigned channels, float rate = 48000.0f)
      : element(&host, ::DSP::ChannelConfigForChannelCount(channels), String("Phase"), rate) {
    const unsigned n = element.GetNumChannels();
    buffers.assign(n, std::vector<float>(4096));
    for (unsigned c = 0; c < n; ++c) ptrs.push_back(buffers[c].data());
  }
  // Processes the frames in blocks without running the UI side.
  void Process(const Source& s, uint64_t frames, unsigned block) {
    for (uint64_t done = 0; done < frames;) {
      const unsigned n = unsigned(std::min<uint64_t>(block, frames - done));
      for (unsigned c = 0; c < buffers.size(); ++c)
        for (unsigned i = 0; i < n; ++i) buffers[c][i] = s(c, position + i);
      element.Process(n, ptrs.data());
      position += n;
      done += n;
    }
  }
  // Two empty passes with the UI side between them: everything published
  // so far is delivered.
  void Pump() {
    for (int i = 0; i < 2; ++i) {
      element.Process(0, nullptr);
      element.UpdateUI();
    }
  }
  // Processes and delivers after every block.
  void Feed(const Source& s, uint64_t frames, unsigned block) {
    for (uint64_t done = 0; done < frames; done += block) {
      Process(s, std::min<uint64_t>(block, frames - done), block);
      element.UpdateUI();
    }
    Pump();
  }

  Host host;
  Phase element;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> ptrs;
  uint64_t position = 0;
};

}  // namespace meter_views_test
