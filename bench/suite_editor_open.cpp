// Opening the suite editor headless: the suite main window built on the
// suite's set over every shipped module, as the application and the suite
// plug-in build it (constructor, applyModuleLayouts with the window's own
// layout, the module layouts and every page's layout), then its first frame
// painted into memory. ms from the constructor's call to the painted frame;
// the tear-down that follows is not timed. "pages" counts the stack's pages
// (15 when all were made).
#include <benchmark/benchmark.h>

#include <memory>

#include "TsBase/Util/ConfigFile.h"
#include "bench/Fonts.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"

namespace {

class NoPreferences : public Util::ConfigFile {
 public:
  NoPreferences() : ConfigFile(String("com.tessaly.suite-editor-bench")) {}
  int GetInt(const String&, int def) const override { return def; }
  bool SetInt(const String&, int) override { return true; }
};

struct Editor {
  static constexpr int kWidth = 1290, kHeight = 640;

  Editor()
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    canvas->createFont(0, bench_fonts::dejaVu(12.0f));
    canvas->createFont(1, bench_fonts::dejaVu(10.0f));
    canvas->setPalette(new UI::TavroPalette());
    UI::registerSimpleWindowTypes(*canvas->getWindowFactory());
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
    UI::registerTavroWindowTypes(*canvas->getWindowFactory());
    eq_panel_test::FakeProductOptions options;
    options.modules = {String("*")};
    options.suite = true;
    options.dirtyFlagCommand = false;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), options));
    pulse = eq_panel_test::makePulseOverlayTimer(frame);
  }
  ~Editor() {
    close();
    pulse.reset();
    product.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }

  // Built, laid out and painted once.
  void open() {
    window = new UI::TavroMainWindow(frame, nullptr, String("Tavro Main Window"), &product->set(), nullptr,
                                     &history, &preferences, pulse.get(), nullptr);
    window->setBounds(0, 0, kWidth, kHeight);
    window->applyModuleLayouts();
    UI::MemoryDrawContext dc("First Frame");
    dc.setSize(UI::Size(kWidth, kHeight), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    window->draw(dc);
    benchmark::DoNotOptimize(dc.getDIBSection());
  }
  void close() {
    delete window;
    window = nullptr;
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView view{nullptr};
  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  UI::HistoryWindow history{nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<UI::PulseOverlayTimer> pulse;
  NoPreferences preferences;
  UI::TavroMainWindow* window = nullptr;
};

void BM_OpenSuiteEditorToFirstFrame(benchmark::State& state) {
  Editor editor;
  size_t pages = 0;
  for (auto _ : state) {
    editor.open();
    state.PauseTiming();
    pages = editor.window->panelStack ? editor.window->panelStack->getPageCount() : 0;
    editor.close();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_OpenSuiteEditorToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
