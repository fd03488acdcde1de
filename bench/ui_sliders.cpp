// The slider scale laws, each type both ways, and one drag step of a slider
// group from the frame's mouse event to the new readout text, with the heap
// calls it makes.
#include <benchmark/benchmark.h>

#include "TsBase/Util/Path.h"
#include "bench/Fonts.h"
#include "controller/ParamMemory.h"
#include "tests/support/HeapCounter.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScaleLaws.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {


// A range that suits each type: ratios around 1, Mirrored Log across 0.
value_range<float> rangeFor(int type) {
  switch (type) {
    case UI::ScaleLog: return {20.0f, 20000.0f};
    case UI::ScaleRatioLinear:
    case UI::ScaleRatioLog: return {0.05f, 20.0f};
    case UI::ScaleMirroredLog: return {-100.0f, 100.0f};
    default: return {-60.0f, 12.0f};
  }
}

void BM_ScaleLawToValue(benchmark::State& state) {
  const auto type = static_cast<UI::SliderScaleType>(state.range(0));
  const value_range<float> values = rangeFor(type);
  const value_range<int> track(0, 300);
  int p = 0;
  TestSupport::HeapCounter::Begin();
  for (auto _ : state) {
    benchmark::DoNotOptimize(UI::sliderPositionToValue(type, p, track, values, 50.0f));
    p = p == 300 ? 0 : p + 1;
  }
  state.counters["heap calls"] = TestSupport::HeapCounter::End();
  state.SetLabel(UI::NamedEnums::kSliderScaleType[type]);
}
BENCHMARK(BM_ScaleLawToValue)->DenseRange(0, 7);

void BM_ScaleLawToPosition(benchmark::State& state) {
  const auto type = static_cast<UI::SliderScaleType>(state.range(0));
  const value_range<float> values = rangeFor(type);
  const value_range<int> track(0, 300);
  float v[301];
  for (int p = 0; p <= 300; ++p) v[p] = UI::sliderPositionToValue(type, p, track, values, 50.0f);
  int p = 0;
  TestSupport::HeapCounter::Begin();
  for (auto _ : state) {
    benchmark::DoNotOptimize(UI::sliderValueToPosition(type, track, values, v[p], 50.0f));
    p = p == 300 ? 0 : p + 1;
  }
  state.counters["heap calls"] = TestSupport::HeapCounter::End();
  state.SetLabel(UI::NamedEnums::kSliderScaleType[type]);
}
BENCHMARK(BM_ScaleLawToPosition)->DenseRange(0, 7);

// A group whose bare slider fills it and whose label stands left of it.
class BenchGroup : public UI::SliderGroup {
 public:
  BenchGroup(UI::Frame* frame, UI::Window* parent, Controller::FloatParam* param)
      : SliderGroup(frame, parent, "Gain", UI::OrientationHorizontal, param) {
    m_pSlider = new UI::Slider(frame, this, "Gain Slider", UI::OrientationHorizontal);
    connectSliderSignals();
    refresh();
  }
  String getLabelText() override { return String("Gain"); }
  void layoutChildren() override {
    if (m_pSlider) m_pSlider->setBounds(0, 0, getWidth(), getHeight());
    refresh();
  }
};

// A drag over a 300-position group bound to -60..12 dB, one decimal, one
// mouse move per iteration, alternating between two positions so that every
// step writes the parameter and rewrites the readout (argument 1), or staying
// on one position, which the slider passes over (argument 0: the frame's
// dispatch alone).
void BM_SliderGroupDragStep(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  UI::Canvas canvas("Bench", 1, 1, "", "UI/Layout");
  canvas.createFont(0, bench_fonts::dejaVu(12.0f));
  canvas.setKeyWindowTracking(false);
  UI::Frame* frame = new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 599, 0, 99));
  UI::Native::NativeView view{nullptr};
  frame->attachNativeView(&view, nullptr);
  UI::Window* root = new UI::Window(frame, nullptr, "Root");
  root->setBounds(0, 0, 600, 100);
  Controller::FloatParamMemory param(String("dB"), 0.0f, value_range<float>(-60.0f, 12.0f));
  BenchGroup* group = new BenchGroup(frame, root, &param);
  group->setBounds(10, 10, 315, 20);
  group->setProperty<String>("UndoPrefix", String("Gain"));
  UI::Slider* slider = group->getSlider();
  frame->handleMouseEvent(UI::MouseLeftDown, UI::Point(10 + 150 + 14, 15), 0, 0);
  int step = 0;
  unsigned heapCalls = 0;
  const bool counting = TestSupport::HeapCounter::Active();
  for (auto _ : state) {
    const int x = 10 + 14 + ((moving && (step++ & 1)) ? 100 : 200);
    if (counting) TestSupport::HeapCounter::Begin();
    frame->handleMouseEvent(UI::MouseMove, UI::Point(x, 15), 0, 0);
    if (counting) heapCalls += TestSupport::HeapCounter::End();
    benchmark::DoNotOptimize(slider->getReadoutText().Length());
  }
  const String last = slider->getReadoutText();
  frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(10 + 14 + 100, 15), 0, 0);
  if (!counting) state.SkipWithError("the heap counter is not active");
  if (last != String("-12.0") && !(moving && last == String("-36.0")))
    state.SkipWithError("the drag did not reach the readout");
  state.counters["heap calls/event"] =
      benchmark::Counter(static_cast<double>(heapCalls) / static_cast<double>(state.iterations()));
  delete root;
  frame->attachNativeView(nullptr, nullptr);
  delete frame;
}
BENCHMARK(BM_SliderGroupDragStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The readout's part of a step: a new text on the slider's auto-sized
// readout, which measures and places it.
void BM_SliderReadoutText(benchmark::State& state) {
  UI::Canvas canvas("Bench", 1, 1, "", "UI/Layout");
  canvas.createFont(0, bench_fonts::dejaVu(12.0f));
  UI::Frame* frame = new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 599, 0, 99));
  UI::Window* root = new UI::Window(frame, nullptr, "Root");
  UI::Slider* slider = new UI::Slider(frame, root, "Gain", UI::OrientationHorizontal);
  slider->setBounds(10, 10, 315, 20);
  const String texts[2] = {String("-36.0"), String("-12.0")};
  int step = 0;
  unsigned heapCalls = 0;
  for (auto _ : state) {
    TestSupport::HeapCounter::Begin();
    slider->setReadoutText(texts[step++ & 1]);
    heapCalls += TestSupport::HeapCounter::End();
  }
  state.counters["heap calls/text"] =
      benchmark::Counter(static_cast<double>(heapCalls) / static_cast<double>(state.iterations()));
  delete root;
  delete frame;
}
BENCHMARK(BM_SliderReadoutText)->Unit(benchmark::kMicrosecond);

}  // namespace

