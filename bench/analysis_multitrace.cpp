// One paint of a gain-reduction multi-trace view 800 x 200 holding six
// seconds of history at 48 kHz: the waveform child's min/max band (one block
// of 256 frames per entry, 1125 entries), the magnitude ruler, the trace
// polyline and the centre line, into a memory draw context at backing scale
// 1 and 2. The first argument is the number of samples each trace value
// covers (64: 4500 values, 512: 563 values); the second the backing scale.
// One paint has to fit well inside a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/element/ElementDispatcher.h"
#include "tests/support/FakeMeterDelegates.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/WaveformView.h"

namespace {

constexpr int kWidth = 800, kHeight = 200;
constexpr float kRate = 48000.0f;

using DSP::Meter::TraceResult;
using MinMax = DSP::Meter::AudioStreamer::MinMaxResult;

class MeteredElement : public DSP::ElementDispatcher {
 public:
  explicit MeteredElement(DSP::ElementHost* host)
      : ElementDispatcher(host, String("Metered"), DSP::kChannelConfigStereo, 0, 0, kRate, 1) {
    finishParamRegistration();
  }
};

struct Scene {
  explicit Scene(uint32_t samplesPerValue)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, kWidth, kHeight);
    trace = new UI::MultiTrace(frame, root, "Gain Reduction", &element, traces.get(), minMax.get(), true);
    trace->setBounds(0, 0, kWidth, kHeight);
    trace->setProperty<unsigned int>("Primary Trace Color", 0xFFFFB000u);

    // Six seconds of stereo blocks and of gain values, delivered in batches
    // of about one 60 Hz frame.
    const int blocks = static_cast<int>(kRate * 6.0f / 256.0f);
    std::vector<MinMax> audio;
    for (int i = 0; i < blocks; ++i) {
      MinMax b;
      b.frameCount = 256;
      const float a = 0.8f * std::fabs(std::sin(static_cast<float>(i) * 0.05f));
      b.minimums = {-a, -0.9f * a};
      b.maximums = {a, 0.9f * a};
      audio.push_back(b);
      if (audio.size() == 3) {
        minMax.deliver(audio);
        audio.clear();
      }
    }
    const uint32_t values = static_cast<uint32_t>(kRate * 6.0f) / samplesPerValue;
    std::vector<TraceResult> gain;
    for (uint32_t i = 0; i < values; ++i) {
      TraceResult r;
      r.count = samplesPerValue;
      r.value = std::pow(10.0f, -0.5f * std::fabs(std::sin(static_cast<float>(i) * 0.01f)));
      gain.push_back(r);
      if (gain.size() * samplesPerValue >= 800) {
        traces.deliver(gain);
        gain.clear();
      }
    }
    traces.deliver(gain);
  }
  ~Scene() {
    delete root;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
  }

  TestSupport::TestElementHost host{String("Bench Host"), 512};
  MeteredElement element{&host};
  TestSupport::FakeMeterDelegate<TraceResult> traces{"Gain Reduction Trace", kRate};
  TestSupport::FakeMeterDelegate<MinMax> minMax{"Gain Reduction Audio", kRate};
  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Window* root = nullptr;
  UI::MultiTrace* trace = nullptr;
  UI::Native::NativeView view{nullptr};
};

void BM_MultiTracePaint(benchmark::State& state) {
  Scene scene(static_cast<uint32_t>(state.range(0)));
  const float scale = static_cast<float>(state.range(1));
  UI::MemoryDrawContext dc("Bench");
  dc.setSize(UI::Size(kWidth, kHeight), scale);
  dc.setOrigin(UI::Point(0, 0));
  const UI::Rect all(0, kWidth - 1, 0, kHeight - 1);
  for (auto _ : state) {
    dc.setClip(all);
    dc.fillRect(all, 1, 0xFF101010u, 255);
    scene.trace->draw(dc);
    benchmark::ClobberMemory();
  }
  state.counters["trace_points"] = static_cast<double>(scene.trace->getTraceX().size());
  state.counters["waveform_entries"] = static_cast<double>(scene.trace->getWaveformView()->getHistory().size());
  state.counters["outline_points"] = static_cast<double>(scene.trace->getWaveformView()->getOutlineX().size());
}
BENCHMARK(BM_MultiTracePaint)
    ->ArgNames({"samples_per_value", "scale"})
    ->Args({64, 1})
    ->Args({64, 2})
    ->Args({512, 1})
    ->Args({512, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
