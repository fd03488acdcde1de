// The vectorscope's two costs on the UI thread, for each display mode
// (0 Lissajous, 1 polar sample, 2 polar level) at backing scale 1 and 2 of
// the default 260 x 160 view: taking one 256-frame stereo block (fading and
// plotting, or the angle histogram), and drawing one frame into a memory
// context. A 44.1 kHz stream brings 172 blocks a second: "x_realtime" is
// how many such streams one core could take; "frames_per_s" the draw rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "controller/ParamMemory.h"
#include "tests/support/FakeMeterDelegates.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/analysis/Vectorscope.h"

namespace {

using AudioResult = DSP::Meter::AudioStreamer::AudioResult;
// About 172.3 blocks, or 5.8 ms of audio in each.
constexpr double kBlocksPerSecond = 44100.0 / 256.0;

struct Scope {
  // The scope gets pointers to the parameter members, which outlive it because the destructor body
  // deletes the windows before any member goes.
  explicit Scope(unsigned modeValue, float scale)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 399, 0, 299))),
        mode(modeValue, value_range<unsigned int>(0, 2)) {
    canvas->setKeyWindowTracking(false);
    canvas->setPaletteColor(String("TouchscreenPrimaryColor"), 0xFF40A0FFu);
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 400, 300);
    scope = new UI::Vectorscope(frame, root, String("Vectorscope"),
                                UI::VectorscopeConfig(&mode, &detection, &history, &autoNormalize));
    scope->setResultDelegate(audio.get());
    // The context takes its size from the scope, so the scope has to exist first.
    dc.setSize(UI::Size(scope->getWidth(), scope->getHeight()), scale);
    // One draw here keeps work that only a first draw does out of the timed loops.
    scope->draw(dc);
    // The sines are computed up front, so deliver() costs no signal generation.
    for (unsigned b = 0; b < 16; ++b) blocks.push_back(makeBlock(b));
  }
  ~Scope() {
    delete root;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }

  static AudioResult makeBlock(unsigned index) {
    AudioResult r;
    r.frameCount = 256;
    r.channels.assign(2, std::vector<float>(256));
    for (unsigned i = 0; i < 256; ++i) {
      // Time runs on from block to block, so the tones join without a step except where block 15
      // wraps to block 0.
      const double t = (index * 256.0 + i) / 44100.0;
      r.channels[0][i] = static_cast<float>(0.7 * std::sin(6.283185307 * 440.0 * t) + 0.2 * std::sin(6.283185307 * 97.0 * t));
      // 3 Hz away from the left tone, so the phase between the channels drifts by roughly a
      // quarter turn over the 16 blocks and the figure keeps changing.
      r.channels[1][i] = static_cast<float>(0.5 * std::sin(6.283185307 * 443.0 * t + 0.5));
    }
    return r;
  }

  void deliver(unsigned index) {
    // Wraps around the stored blocks: index 37 delivers block 5.
    AudioResult* r = &blocks[index % blocks.size()];
    std::vector<AudioResult*> batch{r};
    audio.deliver(batch);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView view{nullptr};
  UI::Window* root = nullptr;
  Controller::EnumParamMemory mode;
  Controller::EnumParamMemory detection{0u, value_range<unsigned int>(0, 2)};
  Controller::BoolParamMemory history{false};
  Controller::BoolParamMemory autoNormalize{true};
  TestSupport::FakeMeterDelegate<AudioResult> audio{"Audio Stream", 44100.0f};
  UI::Vectorscope* scope = nullptr;
  UI::MemoryDrawContext dc{"Bench Scope"};
  std::vector<AudioResult> blocks;
};

void BM_VectorscopeBlock(benchmark::State& state) {
  Scope s(static_cast<unsigned>(state.range(0)), static_cast<float>(state.range(1)));
  unsigned index = 0;
  for (auto _ : state) s.deliver(index++);
  // The counter is multiplied by the iterations and divided by the elapsed time, which gives audio
  // seconds per second: 10 µs a block would read about 580.
  state.counters["x_realtime"] = benchmark::Counter(1.0 / kBlocksPerSecond, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VectorscopeDraw(benchmark::State& state) {
  Scope s(static_cast<unsigned>(state.range(0)), static_cast<float>(state.range(1)));
  // Four passes over the 16 blocks, about 0.37 s of audio, give the scope something to show; none
  // arrives during the timed draws.
  for (unsigned b = 0; b < 64; ++b) s.deliver(b);
  for (auto _ : state) s.scope->draw(s.dc);
  // One frame per iteration, so 50 µs a draw would read 20000.
  state.counters["frames_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Three modes by two scales make six runs.
BENCHMARK(BM_VectorscopeBlock)->ArgsProduct({{0, 1, 2}, {1, 2}})->ArgNames({"mode", "scale"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorscopeDraw)->ArgsProduct({{0, 1, 2}, {1, 2}})->ArgNames({"mode", "scale"})->Unit(benchmark::kMicrosecond);
