#pragma once

// A spectrum meter on a test host, a frame that answers whether its plug-in
// processes, and hand-made spectrum results for the spectrum view's tests.
#include <cmath>
#include <memory>
#include <vector>

#include "controller/Param.h"
#include "dsp/meters/SpectrumMeter.h"
#include "tests/support/TestElementHost.h"
#include "ui/views/analysis/ProcessingState.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace spectrum_test {

using DSP::Meter::SpectrumMeter::Spectrum;
using DSP::Meter::SpectrumMeter::SpectrumMeterResult;

// A frame whose plug-in reports processing or idle, or nothing at all.
class ProcessingFrame : public UI::Frame, public UI::ProcessingState {
 public:
  ProcessingFrame(UI::Canvas* canvas) : UI::Frame(canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 299)) {}
  checked_value<bool> isProcessing() const override { return answer; }
  checked_value<bool> answer;
};

// A result of fftSize / 2 + 1 values per channel, each channel from its own
// function of the bin.
template <typename F>
SpectrumMeterResult makeResult(unsigned fftSize, F value) {
  SpectrumMeterResult r;
  r.fftSize = fftSize;
  r.bins = fftSize / 2 + 1;
  for (std::vector<float>* channel : {&r.mid, &r.side, &r.left, &r.right}) channel->resize(r.bins);
  for (unsigned i = 0; i < r.bins; ++i) {
    r.mid[i] = value(0u, i);
    r.side[i] = value(1u, i);
    r.left[i] = value(2u, i);
    r.right[i] = value(3u, i);
  }
  return r;
}

inline SpectrumMeterResult flatResult(unsigned fftSize, float level) {
  return makeResult(fftSize, [level](unsigned, unsigned) { return level; });
}

inline float dbToAmp(float dB) { return std::pow(10.0f, dB / 20.0f); }

class SpectrumFixture : public widget_test::WidgetFixture {
 protected:
  SpectrumFixture() : host(String("Spectrum Host"), 8192) {}
  ~SpectrumFixture() override {
    delete view;
    view = nullptr;
  }

  Spectrum* makeMeter(float rate = 48000.0f) {
    meter.reset(new Spectrum(&host, DSP::kChannelConfigStereo, 0, Spectrum::StreamName(), rate));
    return meter.get();
  }
  UI::SpectrumUI* makeView(Spectrum* m, float rate = 48000.0f, int w = 200, int h = 75) {
    view = new UI::SpectrumUI(frame, root, "Spectrum", rate, m, nullptr, nullptr);
    view->setBounds(0, 0, w, h);
    return view;
  }
  // Delivers one batch through the meter's delegate, as its poll does.
  void deliver(SpectrumMeterResult& r) {
    std::vector<SpectrumMeterResult*> batch{&r};
    meter->GetDelegate()->GetResultsSignal()(meter->GetDelegate()->GetHolder(), batch);
  }
  void setEnum(const char* name, unsigned value) {
    meter->GetControllerSet()->getEnumController(name)->set(value);
  }
  void setBool(const char* name, bool value) { meter->GetControllerSet()->getBoolController(name)->set(value); }

  TestSupport::TestElementHost host;
  std::unique_ptr<Spectrum> meter;
  UI::SpectrumUI* view = nullptr;
};

}  // namespace spectrum_test
