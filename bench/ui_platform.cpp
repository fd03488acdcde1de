// The platform layer: a frame painted and presented (the whole 1280 x 800
// frame, and a 100 x 20 rectangle of it) headless and on an X server started
// for the run, with XShmPutImage and with XPutImage; and the round trip of a
// custom event sent from a worker thread to the main loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/cocoa/tests/XvfbServer.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"

#include <X11/Xlib.h>

namespace {

// Fills its area with a colour that changes with every paint.
class Painter : public UI::Window {
 public:
  explicit Painter(UI::Frame* f) : Window(f, nullptr, "Painter") { setBounds(0, 0, 1280, 800); }
  void draw(UI::DrawContext& dc) override {
    ++m_n;
    dc.fillRect(getLocalRect(), 1, 0xFF000000u | (m_n * 0x010203u), 255);
    dc.fillRect(UI::Rect(40, 139, 40, 59), 1, 0xFFFFFFFFu - m_n, 255);
  }

 private:
  unsigned m_n = 0;
};

struct Setup {
  std::unique_ptr<xvfb_test::XvfbServer> server;
  UI::Native::X11PlatformSupport* x11 = nullptr;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::PlatformHostWindow> host;

  // backend 0 headless, 1 X11 with shared memory, 2 X11 with XPutImage.
  bool open(int backend) {
    host.reset();
    canvas.reset();
    if (backend == 0) {
      UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
    } else {
      if (!server) server = std::make_unique<xvfb_test::XvfbServer>();
      if (!server->isRunning()) return false;
      x11 = UI::Native::X11PlatformSupport::open(server->display().c_str());
      if (!x11) return false;
      x11->setSharedMemoryAllowed(backend == 1);
      UI::Native::setPlatformSupport(x11);
    }
    canvas = std::make_unique<UI::Canvas>("Platform Bench", 0, 0, "", "UI/Layout");
    host = std::make_unique<UI::Native::PlatformHostWindow>(canvas.get(), "Bench", nullptr, nullptr);
    host->open(nullptr, nullptr, "Bench", UI::Rect(0, 1279, 0, 799), false, true, UI::Native::HostWindowStyle(),
               false);
    host->getFrame()->setDrawEnabled(true);
    new Painter(host->getFrame());
    UI::Native::processPendingEvents();
    return true;
  }
  ~Setup() {
    host.reset();
    canvas.reset();
    UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_PaintAndPresent(benchmark::State& state) {
  const int backend = static_cast<int>(state.range(0));
  const bool small = state.range(1) != 0;
  if (!setup().open(backend)) {
    state.SkipWithError("no X server (Xvfb) for this run");
    return;
  }
  UI::Frame* frame = setup().host->getFrame();
  UI::Native::FrameView* view = setup().host->getFrameView();
  auto* peer = dynamic_cast<UI::Native::X11WindowPeer*>(setup().host->getPeer());
  const UI::Rect area = small ? UI::Rect(40, 139, 40, 59) : UI::Rect(0, 1279, 0, 799);
  for (auto _ : state) {
    frame->invalidateRect(area, true);
    view->displayIfNeeded();
    // The frame counts as shown when the server has it.
    if (peer) {
      peer->waitForPresents();
      if (!peer->usesSharedMemory()) XSync(setup().x11->getDisplay(), False);
    }
  }
  state.SetLabel(backend == 0 ? "headless" : (backend == 1 ? "XShmPutImage" : "XPutImage"));
}
BENCHMARK(BM_PaintAndPresent)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"backend", "small"})
    ->Unit(benchmark::kMicrosecond);

// A worker's send: the time until the main loop ran the handler and the
// worker has its answer, as percentiles over the iterations.
void BM_SendRoundTrip(benchmark::State& state) {
  setup().open(0);
  UI::Native::PlatformHostWindow* host = setup().host.get();
  host->setCustomEventHandler([](unsigned long, unsigned long data) -> unsigned long { return data + 1; }, {1});
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  UI::Native::NativeView* view = host->getNativeView();
  std::atomic<bool> running{true};
  std::atomic<unsigned> requested{0}, answered{0};
  std::vector<double> micros;
  micros.reserve(1 << 16);
  // A worker that sends once per request; the main loop runs on this thread.
  std::thread worker([&] {
    unsigned done = 0;
    while (running) {
      if (requested.load() == done) {
        std::this_thread::yield();
        continue;
      }
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(UI::Native::sendCustomEvent(view, 0, 1, reinterpret_cast<void*>(41)));
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      answered = ++done;
      loop.post([] {});
    }
  });
  for (auto _ : state) {
    const unsigned n = ++requested;
    while (answered.load() != n) loop.turn(true);
  }
  running = false;
  worker.join();
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}
BENCHMARK(BM_SendRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
