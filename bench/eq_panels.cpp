// The equalizer panels as the suite window uses them, on the product set
// of the panel tests (the shipped descriptions of the panels' modules):
// - editor opening: the panel built, its layout loaded and OnLayoutLoaded
//   run, for the Equalizer and Post Equalizer panels (ms; the destruction
//   that follows is not timed);
// - one band-gain change during a drag: a one-pixel move of the pressed
//   gain readout of the band info view, through the readout, the linked
//   parameter, the element and every handler that follows (the curve, the
//   all-bands readout, the band info rules), without painting (us).
// The Dynamic EQ panel's opening joins once that panel is on main.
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
  UI::HistoryWindow history;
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

void BM_BandGainDragStep(benchmark::State& state) {
  Suite suite;
  if (!suite.openPanel("Equalizer")) {
    state.SkipWithError("the layout did not load");
    return;
  }
  Controller::FloatParam* gain = suite.product->element("Equalizer")->GetFloatController(String("Band 1 Gain"));
  UI::Window* controls = suite.panel->findChild(String("Main Processing Container"));
  controls = controls ? controls->findChild(String("Main View Container")) : nullptr;
  controls = controls ? controls->findChild(String("Band Controls Container")) : nullptr;
  UI::Window* readout = controls ? controls->findChild(String("Gain Scrub Text")) : nullptr;
  if (!gain || !readout || !readout->isShowing()) {
    state.SkipWithError("no gain readout to drag");
    return;
  }
  const UI::Rect r = readout->getFrameRect();
  UI::Point at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  suite.frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  // Away from the range's ends, so every step changes the gain.
  for (int i = 0; i < 4; ++i) {
    at.y -= 1;
    suite.frame->handleMouseEvent(UI::MouseMove, at, UI::EventFlagButton, 0);
  }
  bool up = false;
  int64_t changes = 0;
  for (auto _ : state) {
    const float before = gain->get();
    up = !up;
    at.y += up ? 1 : -1;
    suite.frame->handleMouseEvent(UI::MouseMove, at, UI::EventFlagButton, 0);
    if (gain->get() != before) ++changes;
  }
  suite.frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  state.counters["changed"] = benchmark::Counter(double(changes) / double(state.iterations()));
}
BENCHMARK(BM_BandGainDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
