// Opening the suite editor headless: the suite main window built on the
// suite's set over every shipped module, as the application and the suite
// plug-in build it (constructor, applyModuleLayouts with the window's own
// layout, the module layouts and every page's layout), then its first frame
// painted into memory. ms from the constructor's call to the painted frame;
// the tear-down that follows is not timed. "pages" counts the stack's pages
// (15 when all were made).
//
// With the suite deliverable's code linked in, the suite plug-in itself: its
// editor opened through the plug-in core's entry on the headless platform,
// ms from the open request to the first painted frame, and a full repaint of
// the editor's frame at its descriptor's size at backing scales 1 and 2.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <memory>

#include "TsBase/Util/ConfigFile.h"
#include "bench/GoalRows.h"
#include "bench/Fonts.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"

#ifdef TAVRO_BENCH_SUITE_PLUGIN
#include "PluginCore/Plugin.h"
#include "PluginCore/PluginCore.h"
#include "Vessaron/plugin/VessaronEditor.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#endif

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

#ifdef TAVRO_BENCH_SUITE_PLUGIN

int32_t hostCallback(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }
PluginFactory* suiteFactory(const PluginLaunchOptions&) { return SuitePlugin::getPluginFactory(); }
int32_t entry(uint32_t op, PluginCore* core, void* block) {
  return PluginCoreDispatch(&suiteFactory, kPluginInterfaceMagic, op, 1, core, block, 0);
}

// One suite instance, made and started through the entry.
struct SuitePluginInstance {
  SuitePluginInstance() {
    setenv("TAVRO_PLATFORM", "headless", 0);
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &hostCallback;
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = 48000.0f;
    create.channelConfig = 1;
    if (entry(1, nullptr, &create) != kPluginDone) core = nullptr;
    if (!core) return;
    PluginAudioConfigRequest config{48000.0f, 1u};
    entry(17, core, &config);
    entry(5, core, nullptr);
  }
  ~SuitePluginInstance() {
    if (!core) return;
    closeEditor();
    entry(6, core, nullptr);
    entry(7, core, nullptr);
  }
  bool openEditor() {
    PluginUIRequest r{};
    r.subOperation = 0;
    return entry(28, core, &r) == kPluginDone;
  }
  void closeEditor() {
    PluginUIRequest r{};
    r.subOperation = 1;
    entry(28, core, &r);
  }
  UI::Frame* frame() const {
    auto* editor = dynamic_cast<SuitePlugin::VessaronEditorWindow*>(static_cast<Plugin*>(core)->GetEditor());
    return editor ? editor->getFrame() : nullptr;
  }
  PluginCore* core = nullptr;
};

// Every top-level window of the frame into memory, as the frame paints.
std::shared_ptr<UI::Native::DIBSection> paintFrame(UI::Frame& frame, float scale) {
  const UI::Size size = frame.getSize();
  const UI::Rect all(0, size.width - 1, 0, size.height - 1);
  UI::MemoryDrawContext dc("Suite Editor");
  dc.setSize(size, scale);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(all);
  dc.fillRect(all, 1, 0xFF000000u, 255);
  for (UI::Window* w : frame.getTopLevelWindows()) {
    if (!w || !w->isVisible() || w->getEffectiveAlpha() == 0) continue;
    w->drawChild(dc, w);
    dc.setClip(all);
    dc.setOrigin(UI::Point(0, 0));
  }
  benchmark::DoNotOptimize(dc.getDIBSection());
  return dc.getDIBSection();
}

// The share of pixels that are not black: a paint that draws nothing would
// time well too.
double litShare(const UI::Native::DIBSection* pixels) {
  if (!pixels || pixels->getWidth() <= 0 || pixels->getHeight() <= 0) return 0.0;
  size_t lit = 0;
  for (int y = 0; y < pixels->getHeight(); ++y)
    for (int x = 0; x < pixels->getWidth(); ++x)
      if ((pixels->row(y)[x] & 0x00FFFFFFu) != 0) ++lit;
  return double(lit) / (double(pixels->getWidth()) * double(pixels->getHeight()));
}

void BM_SuitePluginEditorOpenToFirstPaint(benchmark::State& state) {
  SuitePluginInstance suite;
  if (!suite.core) {
    state.SkipWithError("no suite instance");
    return;
  }
  for (auto _ : state) {
    if (!suite.openEditor() || !suite.frame()) {
      state.SkipWithError("the editor did not open");
      return;
    }
    paintFrame(*suite.frame(), 1.0f);
    state.PauseTiming();
    suite.closeEditor();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SuitePluginEditorOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// A full repaint of the open editor at its descriptor's size; the argument
// is the backing scale.
void BM_SuitePluginEditorFullRepaint(benchmark::State& state) {
  SuitePluginInstance suite;
  if (!suite.core || !suite.openEditor() || !suite.frame()) {
    state.SkipWithError("the editor did not open");
    return;
  }
  UI::Frame& frame = *suite.frame();
  const float scale = float(state.range(0));
  const double lit = litShare(paintFrame(frame, scale).get());
  for (auto _ : state) paintFrame(frame, scale);
  state.counters["lit_share"] = lit;
  state.counters["width"] = frame.getSize().width;
  state.counters["height"] = frame.getSize().height;
}
BENCHMARK(BM_SuitePluginEditorFullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

// A user's machine runs a host beside the editor: the goal keeps a margin.
constexpr double kGoalMs = 120.0;

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_goals::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bench_goals::Figures* set = reporter.find("BM_OpenSuiteEditorToFirstFrame/iterations:5");
  bench_goals::row("suite editor open to first paint, the page set", set != nullptr, set ? set->ms : 0.0, kGoalMs);
#ifdef TAVRO_BENCH_SUITE_PLUGIN
  const bench_goals::Figures* entry = reporter.find("BM_SuitePluginEditorOpenToFirstPaint/iterations:5");
  bench_goals::row("suite editor open to first paint through the entry", entry != nullptr, entry ? entry->ms : 0.0,
                   kGoalMs);
#endif
  benchmark::Shutdown();
  return 0;
}
