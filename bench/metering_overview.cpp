// The metering editor's overview, headless: (0) building it on a frame with
// its five panels and four partitions and painting its first frame, (1) a
// full repaint at its default size, at scale 1 and 2, into a memory
// context. Times in ms per iteration.
#include <benchmark/benchmark.h>

#include <memory>

#include "TsBase/Util/ResourceManager.h"
#include "bench/GoalRows.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/MainWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/Overview.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "bench/Fonts.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace {

// Times one overview window at a time on a rig that holds what the window needs: a canvas with
// font and palette, a frame with a native view, and the state it shows. Each benchmark builds the
// window on that frame, paints it and deletes it before the rig goes. Afterwards main looks up the
// scale 2 repaint in the reporter's figures and sets it against its goal.
struct Rig {
  Rig()
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 979, 0, 619))) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->createFont(0, bench_fonts::dejaVu(10.0f));
    canvas->setKeyWindowTracking(false);
    canvas->setPalette(new UI::VarnelPalette());
    UI::Varnel::AddPushButtonColors(*canvas);
    frame->attachNativeView(&native, nullptr);
  }
  ~Rig() {
    // The view is detached while it still exists, and the frame goes before the canvas it was
    // built on, since members are destroyed only after this body.
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }
  UI::Overview* build() {
    return new UI::Overview(frame, nullptr, "Varnel Overview", nullptr, nullptr, nullptr, nullptr, &state);
  }
  static void paint(UI::Window* w, float scale) {
    // A new context for each call puts its setup into the measured time. The clip edges are
    // inclusive: a width of 980 gives 0 to 979.
    UI::MemoryDrawContext dc("Bench");
    dc.setSize(UI::Size(w->getWidth(), w->getHeight()), scale);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, w->getWidth() - 1, 0, w->getHeight() - 1));
    w->draw(dc);
    benchmark::DoNotOptimize(dc);
  }

  // Declaration order matters: state takes the host's address, and the frame is built from
  // canvas.get().
  TestSupport::TestElementHost host{String("Bench"), 1024};
  DSP::HudState::HudState state{&host, DSP::kChannelConfigStereo, 44100.0f};
  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView native{nullptr};
};

void BM_OverviewOpenToFirstPaint(benchmark::State& st) {
  Rig rig;
  for (auto _ : st) {
    UI::Overview* o = rig.build();
    Rig::paint(o, 1.0f);
    // Deleting inside the loop counts the teardown in each iteration's time.
    delete o;
  }
}
BENCHMARK(BM_OverviewOpenToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_OverviewRepaint(benchmark::State& st) {
  Rig rig;
  UI::Overview* o = rig.build();
  const float scale = float(st.range(0));
  for (auto _ : st) Rig::paint(o, scale);
  delete o;
}
BENCHMARK(BM_OverviewRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_goals::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The name has to match the registration, where Arg(2) adds "/2". If a filter left that run out,
  // the pointer is null and the row gets false and 0.0.
  const bench_goals::Figures* two = reporter.find("BM_OverviewRepaint/2");
  bench_goals::row("metering overview full repaint at scale 2, 980x620", two != nullptr, two ? two->ms : 0.0, 12.0);
  benchmark::Shutdown();
  return 0;
}
