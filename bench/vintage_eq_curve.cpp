// The vintage EQ view's response curve recomputed after one parameter change
// of the module, 837 and 1674 columns wide (the view's curve at backing scale
// 1 and at twice the width): the shown channel's settings read, both circuit
// sections' poles and zeros solved when their setting moved, the magnitude
// at every column, the dB and pixel conversion. The second argument picks the
// change: 0 a knob ("EQP Low Boost"), which re-solves one section; 1 a
// frequency switch ("MEQ Mid Frequency"), which also rebuilds that section's
// circuit matrices. A change has to stay under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "controller/Param.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/panels/modules/VintageEQCurve.h"

namespace {

constexpr int kHeight = 300;

struct Scene {
  explicit Scene(int width)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, width - 1, 0, kHeight - 1))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, width, kHeight);
    curve = new UI::VintageEQCurve(frame, root, "VintageEQCurve", &module);
    curve->setBounds(0, 0, width, kHeight);
  }
  ~Scene() {
    delete root;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }

  TestSupport::TestElementHost host{String("Bench Host"), 512};
  DSP::TavroVintageEQ module{&host, String("Vintage EQ"), 44100.0f, DSP::ChannelConfig(1)};
  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Window* root = nullptr;
  UI::VintageEQCurve* curve = nullptr;
  UI::Native::NativeView view{nullptr};
};

void BM_VintageEQCurveChange(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  Controller::FloatParam* knob = scene.module.GetFloatController(String("EQP Low Boost"));
  Controller::EnumParam* position = scene.module.GetEnumController(String("MEQ Mid Frequency"));
  const bool switched = state.range(1) != 0;
  unsigned step = 0;
  const unsigned before = scene.curve->getUpdateCount();
  for (auto _ : state) {
    ++step;
    if (switched)
      position->set(step % 11);
    else
      knob->set(static_cast<float>(step % 10));
    benchmark::DoNotOptimize(scene.curve->getYs().data());
  }
  if (scene.curve->getUpdateCount() - before != step) state.SkipWithError("a change did not recompute the curve");
  state.counters["columns"] = static_cast<double>(scene.curve->getXs().size());
}
BENCHMARK(BM_VintageEQCurveChange)
    ->ArgNames({"columns", "switch"})
    ->Args({837, 0})
    ->Args({1674, 0})
    ->Args({837, 1})
    ->Args({1674, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
