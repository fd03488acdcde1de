#pragma once

// A stereo spectrum element on a test host, the product palette, and the
// view in the widget fixture's frame, fed with records made by the test.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumView.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "tests/support/TestElementHost.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace spectrum_test {

using UI::TavroSpectrumUI;
using Meter = Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum;
using Result = Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrumMeterResult;

// A record as the element fills it: every analyser in use has the full room
// of the largest FFT size; value(a, i) gives analyser a's value i.
inline std::unique_ptr<Result> makeRecord(int fftSize, int count, const std::function<float(unsigned, size_t)>& value,
                                          unsigned analysers = 4) {
  std::unique_ptr<Result> r(new Result);
  r->fftSize = fftSize;
  r->count = count;
  for (unsigned a = 0; a < analysers; ++a) {
    r->spectra[a].assign(Ormelin::DSP::Meter::SpectrumMeter::kMaxOutputs, 0.0f);
    for (size_t i = 0; i < r->spectra[a].size(); ++i) r->spectra[a][i] = value(a, i);
  }
  return r;
}

// Amplitude of a level in dB.
inline float amp(double dB) { return float(std::pow(10.0, dB / 20.0)); }

class SpectrumFixture : public widget_test::WidgetFixture {
 protected:
  explicit SpectrumFixture(int analyserMode = 0)
      : host(String("Spectrum View"), 4096), meter(&host, ::DSP::kChannelConfigStereo, analyserMode, 48000.0f) {
    canvas->setPalette(new UI::VarnelPalette());
  }
  ~SpectrumFixture() override {
    delete view;
    pump();
  }

  // A view over the given scales (its own ones when null).
  TavroSpectrumUI* make(UI::FreqScale* freq = nullptr, UI::MagScale* mag = nullptr, float rate = 48000.0f) {
    delete view;
    view = new TavroSpectrumUI(frame, root, "Spectrum", &meter, freq, rate, mag);
    pump();
    return view;
  }
  void destroy() {
    delete view;
    view = nullptr;
    pump();
  }
  // Runs the element's commands (the host is idle, so the UI pump does).
  void pump() {
    for (int i = 0; i < 2; ++i) meter.UpdateUI();
  }
  void deliver(const std::vector<Result*>& batch) { meter.resultSignal(&meter, batch); }
  void deliver(Result& r) { deliver(std::vector<Result*>{&r}); }
  void setEnum(unsigned index, unsigned value) {
    meter.SetEnumParam(::DSP::kUIThread, index, value);
    pump();
  }
  void setBool(unsigned index, bool value) {
    meter.SetBoolParam(::DSP::kUIThread, index, value);
    pump();
  }
  std::vector<int> users() const {
    std::vector<int> u;
    for (unsigned a = 0; a < 4; ++a) u.push_back(meter.GetAnalyserUsers(a));
    return u;
  }

  // The view drawn alone at (0, 0) over black.
  void render() {
    const int w = view->getWidth(), h = view->getHeight();
    dc.setSize(UI::Size(w, h), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, w - 1, 0, h - 1));
    dc.fillRect(UI::Rect(0, w - 1, 0, h - 1), 1, 0xFF000000u, 255);
    view->draw(dc);
  }
  unsigned pixel(int x, int y) const {
    const auto buffer = dc.getDIBSection();
    return buffer->getPixels()[size_t(y) * buffer->getStride() + size_t(x)] | 0xFF000000u;
  }
  bool black(int x, int y) const { return (pixel(x, y) & 0xFFFFFFu) == 0; }

  TestSupport::TestElementHost host;
  Meter meter;
  TavroSpectrumUI* view = nullptr;
  UI::MemoryDrawContext dc{"Spectrum"};
};

}  // namespace spectrum_test
