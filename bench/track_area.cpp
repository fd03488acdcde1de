// The application's track area. ColumnColors: the segment strip's colouring
// (segment colours by label, then one colour per column), which reruns on
// every hover change, for 1920 columns over 1000 segments of a 10-minute
// track. Repaint: the whole track area of 1920 x 300 (waveform frame, segment
// strip, selection and playhead, trim and fade overlay) painted into a
// memory context as the refresh does every 33 ms; "worst_ms" is the slowest
// paint.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vodove/Clip.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/session/SegmentationView.h"
#include "app/session/SelectionOverlay.h"
#include "app/session/TransportState.h"
#include "app/session/WaveformNavigationView.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/Waveform.h"

namespace {

constexpr float kRate = 48000.0f;
// Ten minutes in frames, 28800000; the ull suffix makes the product 64-bit.
constexpr uint64_t kLength = 48000ull * 600;

// An engine front without an engine, with one current track.
class OneTrackEngine : public AudioEngine::AudioEngine {
 public:
  OneTrackEngine() : AudioEngine::AudioEngine(nullptr, nullptr, nullptr, DSP::kChannelConfigStereo, [] {}) {}
  // Lends a raw pointer while the shared_ptr keeps ownership; it is null before the rig sets a
  // track and after the rig resets it.
  Controller::TavroClipController* getCurrentTrack() override { return track.get(); }
  checked_value<float> getSampleRate() override { return kRate; }
  void setLoop(bool, unsigned long long, unsigned long long) override {}
  void setPlayPosition(unsigned long long) override {}
  std::shared_ptr<Controller::TavroClipController> track;
};

// Lays count segments end to end over the whole track; 1000 of them last 0.6 s each. A count of 0
// gives an empty list.
std::vector<Segment> segments(unsigned count) {
  std::vector<Segment> list;
  const char* labels[] = {"verse", "chorus", "silence", "bridge", "intro", "outro", "solo"};
  const float step = float(kLength) / kRate / float(count);
  for (unsigned i = 0; i < count; ++i) {
    Segment s;
    // Both times come from the index instead of a running sum, so one segment's end and the next
    // one's start are the same product and rounding errors don't pile up.
    s.startTime = step * float(i);
    s.endTime = step * float(i + 1);
    // The i * 7 term vanishes modulo 7, which leaves (i / 3) % 7: segments 0 to 2 are "verse", 3
    // to 5 "chorus", and the labels start over at segment 21. Neighbours therefore often share a
    // label.
    s.label = labels[(i * 7 + i / 3) % 7];
    list.push_back(s);
  }
  return list;
}

struct Rig {
  Rig() : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")) {
    // A writable array, because mkdtemp replaces the X characters in place. If it fails, folder
    // stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/track-area-bench-XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
    frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 1919, 0, 299));
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&native, nullptr);
    Vodove::ClipOpenInfo info;
    info.channels = 2u;
    info.sampleRate = kRate;
    info.length = kLength;
    info.tempFolder = Util::FolderPath(String((folder + "/").c_str()));
    engine.track = std::make_shared<Controller::TavroClipController>(Controller::TavroClipController::TavroClipInfo());
    engine.track->openEmptyClip(std::make_shared<Vodove::Clip>(info));
    engine.track->getSegments() = segments(1000);
  }
  // The order matters: the track goes first, since its clip was given the temporary folder that is
  // deleted last. The frame lets go of the native view, a member that outlives this body, and is
  // deleted before the canvas it was built on.
  ~Rig() {
    engine.track.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  std::string folder;
  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame = nullptr;
  UI::Native::NativeView native{nullptr};
  OneTrackEngine engine;
};

void ColumnColors(benchmark::State& state) {
  Rig rig;
  UI::TimeScale time("Time", -1, -1, false);
  time.setPixelLength(1920);
  time.setLength(kLength);
  // The view spans the whole track, so a column covers 28800000 / 1920 = 15000 frames and a 0.6 s
  // segment (28800 frames) is just under two columns wide.
  time.setViewRange(UI::TimeScale::SampleRange(0, kLength - 1), false);
  UI::SegmentationView strip(rig.frame, nullptr, &time, &rig.engine);
  // Copied once ahead of the loop, so fetching the list is not part of the timing.
  const std::vector<Segment> list = rig.engine.track->getSegments();
  for (auto _ : state) {
    strip.computeColumnColors(list);
    benchmark::DoNotOptimize(strip.getColumnColors().data());
  }
  state.counters["columns"] = double(strip.getColumnColors().size());
  state.counters["segments"] = double(list.size());
}
BENCHMARK(ColumnColors)->Unit(benchmark::kMicrosecond);

void Repaint(benchmark::State& state) {
  Rig rig;
  UI::AudioCanvas audio(kRate);
  UI::AudioUpdater updater;
  UI::TransportState transport;
  double worst = 0.0;
  {
    // The view holds pointers to audio, updater and transport, so it is declared after them and
    // destroyed before them.
    UI::WaveformNavigationView view(&audio, rig.frame, nullptr, &updater, &transport, nullptr, &rig.engine, false,
                                    nullptr);
    view.setBounds(0, 0, 1920, 300);
    view.getDisplayFrame()->setBounds(0, 0, 1920, 300);
    rig.engine.currentTrackChanged();
    const UI::Rect w = view.getWaveform()->getRect();
    view.getSelectionOverlay()->setBounds(w);
    // Rectangle edges are inclusive, so starting 11 above the bottom gives a strip of 12 rows:
    // with a bottom of 299 it covers rows 288 to 299.
    view.getSegmentationView()->setBounds(w.left, w.bottom - 11, w.width(), 12);
    view.getSegmentationView()->rebuild();
    // Selects the second quarter of the track, frames 7200000 to 14400000, or 150 s to 300 s.
    view.setSelection(value_range<unsigned long long>(kLength / 4, kLength / 2), value_range<float>(1.0f, 0.0f));
    UI::MemoryDrawContext dc("Bench");
    dc.setSize(UI::Size(1920, 300), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, 1919, 0, 299));
    unsigned long long position = 0;
    for (auto _ : state) {
      // Each paint moves the playhead on by 28800000 / 5000 = 5760 frames, 0.12 s of audio, so
      // successive frames differ.
      view.setPlayheadPosition(position += kLength / 5000);
      // A separate clock is read because the library reports averages, which would hide one slow
      // paint. It starts after the playhead move, which the library's own time still includes.
      const auto start = std::chrono::steady_clock::now();
      view.draw(dc);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, ms);
    }
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(Repaint)->Unit(benchmark::kMillisecond);

}  // namespace
