// The equalizer panels as the suite window uses them, on the product set
// of the panel tests (the shipped descriptions of the panels' modules):
// - editor opening: the panel built, its layout loaded and OnLayoutLoaded
//   run, for the Equalizer and Post Equalizer panels (ms; the destruction
//   that follows is not timed);
// - one band-gain change during a drag: a one-pixel vertical move of the
//   pressed node of band 3 on the main curve, through the curve, the
//   band's parameter, the element and every handler that follows (the
//   curve's points, the readouts bound to the band), without painting (us);
//   "changed" is the share of steps that changed the gain.
// The Dynamic EQ panel's opening is measured where its header is in the tree.
#include <benchmark/benchmark.h>

#include <memory>

#include "TsBase/Util/ConfigFile.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/panels/equalizer/DynamicEQPanel.h"
#include "ui/panels/equalizer/PanelWindowTypes.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"

namespace {

class NoPreferences : public Util::ConfigFile {
 public:
  NoPreferences() : ConfigFile(String("com.tessaly.eq-panels-bench")) {}
  int GetInt(const String&, int def) const override { return def; }
  bool SetInt(const String&, int) override { return true; }
};

struct Suite {
  Suite()
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 1199, 0, 499))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    UI::registerSimpleWindowTypes(*canvas->getWindowFactory());
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
    UI::registerTavroWindowTypes(*canvas->getWindowFactory());
    UI::Panel::registerEqualizerPanelWindowTypes(*canvas->getWindowFactory());
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 1200, 500);
    product.reset(new eq_panel_test::FakeProductSet(canvas.get()));
    pulse = eq_panel_test::makePulseOverlayTimer(frame);
  }
  ~Suite() {
    closePanel();
    pulse.reset();
    delete root;
    product.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }

  bool openPanel(const char* element) {
    const String name(element);
    controller.reset(new UI::Panel::EqualizerController(&product->set(), name,
                                                        String(name == String("Equalizer") ? "EQ" : "POST EQ")));
    panel = new UI::Panel::Equalizer(frame, root, &product->set(), controller.get(), &history, pulse.get(),
                                     &preferences, name == String("Equalizer") ? 0u : 1u, product->matching());
    panel->setBounds(0, 0, 1200, 500);
    return UI::LayoutFile::loadLayout(Util::FolderPath(), String("UI/Layout/%1 Panel.layout").Arg(name), frame,
                                      panel);
  }
  void closePanel() {
    delete panel;
    panel = nullptr;
    controller.reset();
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView view{nullptr};
  UI::Window* root = nullptr;
  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  UI::HistoryWindow history{nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<UI::PulseOverlayTimer> pulse;
  NoPreferences preferences;
  std::unique_ptr<UI::Panel::EqualizerController> controller;
  UI::Panel::Equalizer* panel = nullptr;
};

void BM_OpenEqualizerPanel(benchmark::State& state, const char* element) {
  Suite suite;
  for (auto _ : state) {
    if (!suite.openPanel(element)) {
      state.SkipWithError("the layout did not load");
      break;
    }
    state.PauseTiming();
    suite.closePanel();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_OpenEqualizerPanel, Equalizer, "Equalizer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenEqualizerPanel, PostEqualizer, "Post Equalizer")->Unit(benchmark::kMillisecond);

void BM_OpenDynamicEQPanel(benchmark::State& state) {
  Suite suite;
  for (auto _ : state) {
    auto* panel = new UI::Panel::DynamicEQ(suite.frame, suite.root, &suite.product->set(), &suite.history,
                                           suite.pulse.get(), &suite.preferences);
    panel->setBounds(0, 0, 1200, 500);
    const bool loaded = panel->loadLayout();
    state.PauseTiming();
    delete panel;
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the layout did not load");
      break;
    }
  }
}
BENCHMARK(BM_OpenDynamicEQPanel)->Unit(benchmark::kMillisecond);

void BM_BandGainDragStep(benchmark::State& state) {
  Suite suite;
  DSP::Element* eq = suite.product->element("Equalizer");
  eq->GetBoolController(String("Band 3 Enable"))->setInOneGesture(true);
  if (!suite.openPanel("Equalizer")) {
    state.SkipWithError("the layout did not load");
    return;
  }
  Controller::FloatParam* gain = eq->GetFloatController(String("Band 3 Gain"));
  UI::EQCurve* curve = suite.panel->curves[0];
  const checked_value<unsigned> point = curve ? curve->findPointIndexForBand(2) : checked_value<unsigned>();
  if (!gain || !point.valid()) {
    state.SkipWithError("no node of band 3 to drag");
    return;
  }
  UI::Point at = curve->getPoint(point.get())->position + curve->getAbsolutePosition();
  suite.frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  // Straight up and down: only the gain changes.
  bool up = false;
  int64_t changes = 0;
  for (auto _ : state) {
    const float before = gain->get();
    up = !up;
    at.y += up ? -1 : 1;
    suite.frame->handleMouseEvent(UI::MouseMove, at, UI::EventFlagButton, 0);
    if (gain->get() != before) ++changes;
  }
  suite.frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  state.counters["changed"] = benchmark::Counter(double(changes) / double(state.iterations()));
}
BENCHMARK(BM_BandGainDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
