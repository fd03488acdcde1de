// A page of 150 styled and product widgets made by their layout type names,
// in a shown headless host window at backing scale 1 and 2: the palette
// refresh (every widget re-reads its colours and tints its own image copies)
// and a full repaint of the page into the host's memory draw context. The
// repaint has to fit one 60 Hz frame (16.7 ms) on one core. The second
// argument turns on the canvas's string width cache, as the plug-in editors
// have it (the application's canvas is made without it).
//
// The styled tabs have no layout type name, so a second page holds 150 of
// them in their three looks. A tab runs its palette refresh (the tint of its
// four image copies) before each paint: the tab page's palette refresh is
// that part of its repaint.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "bench/Fonts.h"
#include "tests/support/HeadlessHost.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronProperTab.h"
#include "ui/widgets/saffron/SaffronRegistry.h"

namespace {

constexpr int kColumns = 10, kRows = 15, kCellWidth = 120, kCellHeight = 40;
constexpr int kWidth = kColumns * kCellWidth, kHeight = kRows * kCellHeight;

// The layout types the page cycles through; a name the factory does not
// know is left out and the page uses the others.
const char* const kTypes[] = {"Label",         "Slider (Horizontal)", "Check Box",        "Combo Box",
                              "Push Button",   "On Off Button",       "Saffron Scrub Text", "Combo Button",
                              "Edit Box",      "Saffron Radio Button", "Thumb Scrub",      "Divider",
                              "Slider (Vertical)", "Radio Button View", "TavroCheckBox",   "TavroComboBox",
                              "TavroComboButton", "TavroPushButon",   "TavroSlider",      "TavroSliderGroup",
                              "TavroOnOffButton"};

const char* const kFontFiles[17] = {
    "DejaVuSans.ttf",      "DejaVuSans.ttf",      "DejaVuSans.ttf",         "DejaVuSans.ttf",
    "DejaVuSans.ttf",      "DejaVuSans.ttf",      "DejaVuSans.ttf",         "DejaVuSans.ttf",
    "DejaVuSans.ttf",      "DejaVuSans-Oblique.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf",
    "DejaVuSans.ttf",      "DejaVuSansCondensed.ttf", "DejaVuSans.ttf",     "DejaVuSans-Oblique.ttf",
    "DejaVuSansMono.ttf"};
const float kFontSizes[17] = {12, 10, 9, 8, 14, 16, 18, 24, 32, 12, 12, 16, 12, 12, 12, 12, 12};

struct Page : headless_test::HostedCanvas {
  Page(double scale, bool widthCache, bool tabs = false) : HostedCanvas(UI::DisplayInfo{1, 0, 0, 1920, 1200}) {
    UI::Canvas::Options options;
    options.bUseStringWidthCache = widthCache;
    canvas = std::make_unique<UI::Canvas>("Bench", 1, 1, "", "UI/Layout", options);
    canvas->setKeyWindowTracking(false);
    for (unsigned i = 0; i < 17; ++i) {
      canvas->createFont(i, bench_fonts::dejaVu(kFontSizes[i], kFontFiles[i]));
    }
    canvas->setPalette(new UI::TavroPalette);
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
    UI::registerTavroWindowTypes(*canvas->getWindowFactory());
    openHost("Bench Host", "Bench", "Page", kWidth, kHeight, scale);

    std::vector<const char*> types;
    for (const char* t : kTypes)
      if (canvas->getWindowFactory()->isRegistered(t)) types.push_back(t);
    if (tabs) types.clear();
    for (int i = 0; tabs && i < kColumns * kRows; ++i) {
      // Standard, plain and large, every other one flipped.
      auto* tab = new UI::SaffronProperTab(frame, root, String("T%1").Arg(i), String("Page %1").Arg(i), i % 3, 0,
                                           (i / 3) % 2 == 1, checked_value<unsigned int>(0u));
      tab->setPosition((i % kColumns) * kCellWidth + 4, (i / kColumns) * kCellHeight + 4);
      tab->setSelected(i % 2 == 0);
      tab->show();
      ++widgets;
    }
    if (tabs) typeCount = 3;
    for (int i = 0; !types.empty() && i < kColumns * kRows; ++i) {
      const char* type = types[static_cast<size_t>(i) % types.size()];
      UI::Window* w = canvas->getWindowFactory()->create(type, frame, root, String("W%1").Arg(i));
      if (!w) continue;
      const int x = (i % kColumns) * kCellWidth + 4, y = (i / kColumns) * kCellHeight + 4;
      const bool vertical = String(type) == String("Slider (Vertical)");
      w->setBounds(x, y, vertical ? 30 : kCellWidth - 8, kCellHeight - 8);
      for (const char* text : {"Text", "Label", "Caption"})
        if (w->findProperty(text)) w->setProperty<String>(text, String("Item %1").Arg(i));
      w->setEnabled(true);
      w->show();
      ++widgets;
    }
    if (!tabs) typeCount = static_cast<int>(types.size());
    repaint();  // settles the backing scale and the first layout
  }
  void repaint() {
    frame->invalidateRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    frame->paint(true);
  }

  int widgets = 0;
  int typeCount = 0;
};

// The scale is the benchmark's first argument: a page that did not take it
// would time scale 1 under the name of scale 2.
void report(benchmark::State& state, const Page& page) {
  state.counters["widgets"] = page.widgets;
  state.counters["types"] = page.typeCount;
  state.counters["scale"] = page.frame->getBackingScaleFactor();
  if (page.widgets != kColumns * kRows) state.SkipWithError("the page is not full");
  if (page.frame->getBackingScaleFactor() != static_cast<double>(state.range(0)))
    state.SkipWithError("the page did not take the backing scale");
}

void BM_PaletteRefresh(benchmark::State& state) {
  Page page(static_cast<double>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    page.root->notifyPaletteChanged(true);
    benchmark::ClobberMemory();
  }
  report(state, page);
}
BENCHMARK(BM_PaletteRefresh)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& state) {
  Page page(static_cast<double>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    page.repaint();
    benchmark::ClobberMemory();
  }
  report(state, page);
}
BENCHMARK(BM_FullRepaint)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_TabPaletteRefresh(benchmark::State& state) {
  Page page(static_cast<double>(state.range(0)), false, true);
  for (auto _ : state) {
    page.root->notifyPaletteChanged(true);
    benchmark::ClobberMemory();
  }
  report(state, page);
}
BENCHMARK(BM_TabPaletteRefresh)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TabRepaint(benchmark::State& state) {
  Page page(static_cast<double>(state.range(0)), false, true);
  for (auto _ : state) {
    page.repaint();
    benchmark::ClobberMemory();
  }
  report(state, page);
}
BENCHMARK(BM_TabRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
