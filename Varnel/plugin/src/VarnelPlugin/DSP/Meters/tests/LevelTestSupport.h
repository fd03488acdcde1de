#pragma once

// A level element on a heap host whose metering switch (the editor being
// open) and processing state the test sets, fed planar blocks and read
// through a readout command.

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "tests/support/HeapElementHost.h"

namespace LevelTest {

using Ormelin::DSP::Meter::Level::ChannelReadout;
using Ormelin::DSP::Meter::Level::Level;
using Ormelin::DSP::Meter::Level::LevelMeterCommand;

class Host : public TestSupport::HeapElementHost {
 public:
  explicit Host(unsigned maxBlock) : HeapElementHost(maxBlock) {}
  bool IsMeteringEnabled() override { return editorOpen.load(); }
  bool IsProcessing() override { return processing.load(); }
  void CommandPosted(::DSP::Element*, ::DSP::DSPCommand* c) override { posted.push_back(c); }
  void CompleteCommand(::DSP::Element*, ::DSP::DSPCommand* c) override { completed.push_back(c); }
  std::atomic<bool> editorOpen{true};
  std::atomic<bool> processing{true};
  // UI side: the commands posted to the element and those it has ended.
  std::vector<::DSP::DSPCommand*> posted, completed;
};

inline double DB(double v) { return 20.0 * std::log10(std::max(v, 1e-30)); }

typedef std::function<float(unsigned channel, uint64_t frame)> Source;

inline Source SineOn(std::vector<unsigned> channels, double amplitude, double hz, double rate, double phase = 0) {
  return [=](unsigned c, uint64_t i) -> float {
    for (unsigned k : channels)
      if (k == c) return float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate + phase));
    return 0.0f;
  };
}

struct Meter {
  Meter(::DSP::ChannelConfig config, double rate, unsigned maxBlock = 4096)
      : host(maxBlock),
        element(&host, config, String("Input/Output Level"), 2, false, float(rate), -24.0f, 6, false,
                checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true),
                checked_value<bool>(true)),
        rate(rate),
        channels(element.GetNumChannels()),
        buffers(channels, std::vector<float>(maxBlock)),
        ptrs(channels) {
    command = new LevelMeterCommand(&element, 0, 0);
    command->dataReady.connect([this]() { ++signals; });
    element.PostCommand(command);
  }

  void Set(unsigned index, bool v) { element.SetBoolParam(::DSP::kUIThread, index, v); }
  void SetEnum(unsigned index, unsigned v) { element.SetEnumParam(::DSP::kUIThread, index, v); }
  void SetFloat(unsigned index, float v) { element.SetFloatParam(::DSP::kUIThread, index, v); }

  // Frames [position, position + frames) of the signal in blocks; `each`
  // runs after every block.
  void Feed(const Source& signal, uint64_t frames, unsigned block, const std::function<void()>& each = {}) {
    for (uint64_t done = 0; done < frames;) {
      const unsigned n = unsigned(std::min<uint64_t>(block, frames - done));
      for (unsigned c = 0; c < channels; ++c) {
        for (unsigned i = 0; i < n; ++i) buffers[c][i] = signal(c, position + i);
        ptrs[c] = buffers[c].data();
      }
      element.Process(n, ptrs.data());
      position += n;
      done += n;
      if (each) each();
    }
  }
  // The UI pump and one processing-side pass with no audio: the readout
  // command copies what the last block left and signals.
  const std::vector<ChannelReadout>& Read() {
    element.UpdateUI();
    element.Process(0, nullptr);
    element.UpdateUI();
    return command->GetReadouts();
  }
  const ChannelReadout& Read(unsigned channel) { return Read()[channel]; }

  Host host;
  Level element;
  double rate;
  unsigned channels;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> ptrs;
  LevelMeterCommand* command = nullptr;
  uint64_t position = 0;
  unsigned signals = 0;
};

}  // namespace LevelTest
