// The spectrum view: what it takes from the element (analyser users, the
// newest record, the idle rule), its column map, the band bars with their
// held peaks, and the processing side staying free of heap calls.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/tests/SpectrumTestSupport.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/ProcessingThread.h"
#include "ui/core/UIClock.h"
#include "ui/panels/plugin-frame/DSPFrame.h"

namespace {

using namespace spectrum_test;

class SpectrumView : public SpectrumFixture {};

TEST_F(SpectrumView, StartsOnTheMidAnalyserWithItsOwnScalesAndDrawsNothingBeforeAResult) {
  TavroSpectrumUI* v = make();
  EXPECT_EQ(std::vector<int>({1, 0, 0, 0}), users());
  EXPECT_TRUE(meter.IsDelivering());
  EXPECT_EQ(200, v->getWidth());
  EXPECT_EQ(75, v->getHeight());
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, v->getDynamicLayout());
  ASSERT_TRUE(v->ownedFreqScale && v->ownedMagScale);
  EXPECT_EQ(UI::FreqScaleType::Log, v->freqScale->scaleType);
  EXPECT_EQ(value_range<float>(20.0f, 20000.0f), v->freqScale->getRange());
  EXPECT_EQ(200, v->freqScale->getLength());
  EXPECT_EQ(value_range<float>(-120.0f, 0.0f), v->magScale->getRange());
  EXPECT_EQ(75, v->magScale->getLength());
  EXPECT_EQ(0xFF78AA50u, v->curveColor);
  EXPECT_EQ(0xFF0C1B08u, v->bandColors[1]);
  EXPECT_EQ(255u, v->activeAlpha);
  EXPECT_EQ(4097u, v->primaryValues.size());
  EXPECT_EQ(0u, v->valueCount);
  EXPECT_TRUE(v->columnMap.empty());
  render();
  for (int y = 0; y < 75; y += 5)
    for (int x = 0; x < 200; x += 5) ASSERT_TRUE(black(x, y)) << x << ", " << y;

  // A palette change reaches only the two alphas.
  canvas->setPaletteAlpha("SpectrumActiveAlpha", 100);
  canvas->setPaletteColor("PrimarySpectrumColor", 0xFF102030u);
  v->onPaletteChanged();
  EXPECT_EQ(100u, v->activeAlpha);
  EXPECT_EQ(0xFF78AA50u, v->curveColor);

  // Mouse moves are passed on and never taken.
  std::vector<UI::Point> moves;
  v->mouseMoveSignal.connect([&](UI::Point p, unsigned) { moves.push_back(p); });
  EXPECT_FALSE(v->onMouseMove(UI::Point(3, 4), 0));
  ASSERT_EQ(1u, moves.size());
  EXPECT_EQ(UI::Point(3, 4), moves[0]);
}

// Whatever the view took, it gives back when it goes.
TEST_F(SpectrumView, GivesBackEveryAnalyserItUsedWhenItGoes) {
  const struct {
    unsigned mode;
    std::vector<int> inUse;
  } cases[] = {{0, {1, 0, 0, 0}}, {6, {1, 1, 0, 0}}, {5, {0, 0, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    setEnum(Meter::kDisplayMode, c.mode);
    make();
    EXPECT_EQ(c.inUse, users());
    destroy();
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), users());
    EXPECT_FALSE(meter.IsDelivering());
    setEnum(Meter::kDisplayMode, 0);
  }
  // Two views in turn leave no count behind either.
  make();
  make();
  destroy();
  EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), users());
}

TEST_F(SpectrumView, ChoosesTheAnalysersOfTheDisplayMode) {
  make();
  // A new mode is followed at once, without a ruler change.
  const struct {
    unsigned mode;
    std::vector<int> inUse;
    unsigned primary;
  } steps[] = {
      {6, {1, 1, 0, 0}, 0},  // mid and side
      {5, {0, 1, 1, 1}, 2},  // left and right; the side is still held
      {1, {1, 0, 0, 1}, 0},  // one extra given up, the mid shown again
      {1, {1, 0, 0, 1}, 0},  // the value did not change: nothing happens
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.mode);
    setEnum(Meter::kDisplayMode, s.mode);
    EXPECT_EQ(s.inUse, users());
    EXPECT_EQ(s.primary, view->primaryAnalyser);
  }
  view->refreshAnalysers();
  pump();
  EXPECT_EQ(std::vector<int>({1, 0, 0, 0}), users());
  view->refreshAnalysers();
  pump();
  EXPECT_EQ(std::vector<int>({1, 0, 0, 0}), users());
}

class SingleAnalyserView : public SpectrumFixture {
 protected:
  SingleAnalyserView() : SpectrumFixture(1) {}
};

TEST_F(SingleAnalyserView, StereoModesKeepTheMidAndFindNoSecondSpectrum) {
  make();
  setEnum(Meter::kDisplayMode, 5);
  view->refreshAnalysers();
  pump();
  // The primary stays; the user of the right channel is added once.
  EXPECT_EQ(0u, view->primaryAnalyser);
  EXPECT_EQ(std::vector<int>({1, 0, 0, 1}), users());
  auto r = makeRecord(512, 257, [](unsigned a, size_t) { return a == 0 ? 0.5f : 0.25f; }, 1);
  deliver(*r);
  EXPECT_FLOAT_EQ(0.5f, view->primaryValues[10]);
  EXPECT_FLOAT_EQ(0.0f, view->maximumValues[10]);
  EXPECT_EQ(0u, view->valueCount);  // stopped before the layout
  destroy();
  EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), users());
}

TEST_F(SpectrumView, TakesOnlyTheNewestRecordOfABatch) {
  TavroSpectrumUI* v = make();
  deliver(std::vector<Result*>());
  EXPECT_EQ(0u, v->valueCount);
  EXPECT_EQ(4097u, v->primaryValues.size());

  auto older = makeRecord(1024, 513, [](unsigned, size_t) { return 0.1f; });
  auto newer = makeRecord(512, 257, [](unsigned a, size_t i) { return float(a + 1) * 0.01f * float(i % 7); });
  deliver(std::vector<Result*>{older.get(), newer.get()});
  EXPECT_EQ(257u, v->valueCount);
  ASSERT_EQ(257u, v->primaryValues.size());
  EXPECT_FLOAT_EQ(0.03f, v->primaryValues[3]);
  EXPECT_EQ(257u, v->columnMap.size());
  EXPECT_EQ(220u, v->heldRows.size());
  EXPECT_EQ(150, v->heldRows[0]);

  // "Stereo Maximum": the larger of left and right.
  setEnum(Meter::kDisplayMode, 5);
  deliver(*newer);
  EXPECT_FLOAT_EQ(0.03f * 3.0f, v->primaryValues[3]);
  EXPECT_FLOAT_EQ(0.03f * 4.0f, v->maximumValues[3]);
  EXPECT_EQ(4097u, v->maximumValues.size());
  // "Hybrid Stereo Width": mid and side.
  setEnum(Meter::kDisplayMode, 6);
  deliver(*newer);
  EXPECT_FLOAT_EQ(0.03f, v->primaryValues[3]);
  EXPECT_FLOAT_EQ(0.06f, v->secondaryValues[3]);

  // A record whose primary array is short is dropped after the resize.
  auto shortOne = makeRecord(1024, 513, [](unsigned, size_t) { return 0.7f; });
  shortOne->spectra[0].resize(100);
  deliver(*shortOne);
  EXPECT_EQ(513u, v->primaryValues.size());
  EXPECT_FLOAT_EQ(0.03f, v->primaryValues[3]);
  EXPECT_EQ(257u, v->valueCount);

  // A new type relays out with the band edges.
  setEnum(Meter::kType, Meter::kOctave);
  auto bands = makeRecord(512, 11, [](unsigned, size_t) { return 0.5f; });
  deliver(*bands);
  EXPECT_EQ(11u, v->valueCount);
  EXPECT_EQ(11u, v->columnMap.size());
  EXPECT_EQ(257u, v->primaryValues.size());
}

// A view made through the plug-in's frame shows two batches after the host
// stopped, and shows again as soon as it processes.
TEST(SpectrumViewIdle, ShowsTwoBatchesAfterTheHostStops) {
  PluginTest::Instance instance("", 48000.0f, 1);
  ASSERT_TRUE(instance.core);
  std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Spectrum Idle", 1, 1, "", "UI/Layout"));
  canvas->setKeyWindowTracking(false);
  auto* frame = new UI::DSPFrame(canvas.get(), UI::Point(0, 0), &instance.plugin(), String("Editor"),
                                 UI::Rect(0, 399, 0, 299), nullptr);
  TestSupport::TestElementHost host(String("Idle"), 4096);
  {
    Meter meter(&host, ::DSP::kChannelConfigStereo, 0, 48000.0f);
    auto* view = new TavroSpectrumUI(frame, nullptr, "Spectrum", &meter, nullptr, 48000.0f, nullptr);
    PluginTest::Audio audio(2, 64);
    float level = 0.0f;
    auto batch = [&]() {
      level += 0.125f;
      auto r = makeRecord(512, 257, [&](unsigned, size_t) { return level; });
      meter.resultSignal(&meter, std::vector<Result*>{r.get()});
      return view->primaryValues[5] == level;
    };
    // Never processed: two shown, then none.
    EXPECT_TRUE(batch());
    EXPECT_TRUE(batch());
    EXPECT_FALSE(batch());
    EXPECT_FALSE(batch());
    instance.plugin().Process(64, audio.get(), nullptr, false, false, 0, nullptr, nullptr);
    EXPECT_TRUE(batch());
    EXPECT_EQ(0u, view->idleBatches);
    instance.plugin().SetProcessingState(kPluginProcessingSlot, false, false);
    EXPECT_TRUE(batch());
    EXPECT_TRUE(batch());
    EXPECT_FALSE(batch());
    delete view;
  }
  delete frame;
}

// Column map over a "Log" axis of 837 pixels from 20 Hz to 20 kHz.
TEST_F(SpectrumView, MapsValuesAndBandEdgesToColumns) {
  TavroSpectrumUI* v = make(nullptr, nullptr, 44100.0f);
  v->setBounds(0, 0, 837, 100);
  auto r = makeRecord(4096, 2049, [](unsigned, size_t) { return 0.0f; });
  deliver(*r);
  ASSERT_EQ(2049u, v->columnMap.size());
  ASSERT_EQ(857u, v->columnCounts.size());
  auto freq = [](size_t i) { return 44100.0f * 0.5f * (float(i) / 2049.0f); };
  int mapped = 0, first = -1, firstTop = -1;
  for (size_t i = 0; i < 2049; ++i) {
    const float f = freq(i);
    const int e = v->columnMap[i];
    if (f < 20.0f) {
      EXPECT_EQ(-1, e) << i;
    } else if (f >= 20000.0f) {
      if (firstTop < 0) {
        firstTop = int(i);
        EXPECT_EQ(837, e);
      } else {
        EXPECT_EQ(837 + 21, e) << i;
      }
    } else {
      if (first < 0) first = int(i);
      ASSERT_GE(e, 0);
      ASSERT_LT(e, 837);
      ++mapped;
    }
  }
  EXPECT_EQ(2, first);  // 10.77 Hz lies below the range
  int counted = 0;
  for (unsigned c : v->columnCounts) counted += int(c);
  EXPECT_EQ(mapped, counted);
  // 1 kHz lies at column 362 (ln(f + 100) between the range ends); the value
  // nearest to it (bin 93, 1000.9 Hz) is counted there.
  EXPECT_EQ(362, v->columnMap[93]);
  EXPECT_GT(v->columnCounts[836], 1u);
  EXPECT_EQ(2, v->columnMap[2]);  // 21.5 Hz
  EXPECT_EQ(1u, v->columnCounts[2]);

  const struct {
    unsigned type;
    size_t edges;
    float lastHz;
  } types[] = {{Meter::kThirdOctave, 32, 25803.18f}, {Meter::kCritical, 26, 20000.0f}, {Meter::kOctave, 11, 20480.0f}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    setEnum(Meter::kType, t.type);
    auto b = makeRecord(4096, int(t.edges), [](unsigned, size_t) { return 0.0f; });
    deliver(*b);
    ASSERT_EQ(t.edges, v->columnMap.size());
    EXPECT_EQ(0, v->columnMap[0]);
    EXPECT_EQ(836, v->columnMap.back());  // clamped to the last column
    for (unsigned c : v->columnCounts) ASSERT_EQ(0u, c);
  }
}

// Octave bars on a 100 x 60 view with a linear 0-20 kHz axis and -60 to 0 dB:
// each bar from its edge column to the next edge's column - 1, filled from
// its level down, outlined, and with the peak box between the held row and
// the bar while the level falls.
class SpectrumBars : public SpectrumFixture {
 protected:
  SpectrumBars() : freq(String("Freq"), false), mag(String("Mag")) {
    freq.laneCount = 1;
    freq.setLimits(value_range<float>(0.0f, 20000.0f));
    freq.setRange(value_range<float>(0.0f, 20000.0f), true);
    freq.setScaleType(UI::FreqScaleType::Linear);
    mag.setRange(value_range<float>(-60.0f, 0.0f), true, false);
    make(&freq, &mag)->setBounds(0, 0, 100, 60);
    setEnum(Meter::kType, Meter::kOctave);
  }
  void show(const std::vector<double>& dB) {
    auto r = makeRecord(512, 11, [&](unsigned, size_t i) { return i < dB.size() ? amp(dB[i]) : 0.0f; });
    deliver(*r);
    render();
  }
  int row(double dB) const { return int(std::lround(mag.getPixelForMag(true, dB))); }

  UI::FreqScale freq;
  UI::MagScale mag;
  UI::ManualUIClock clock{1000};
};

TEST_F(SpectrumBars, DrawBarsAndFallingPeakBoxes) {
  setBool(Meter::kShowPeakHold, true);
  setEnum(Meter::kPeakHoldTime, 0);  // 5 ms
  std::vector<double> levels(10, -200.0);
  levels[8] = -12.0;
  levels[9] = -30.0;
  show(levels);
  // Edges 20, 40, ..., 20480 Hz: band 8 (5120-10240 Hz) spans columns 25
  // to 50, band 9 columns 51 to 99.
  ASSERT_EQ(11u, view->columnMap.size());
  EXPECT_EQ(25, view->columnMap[8]);
  EXPECT_EQ(51, view->columnMap[9]);
  EXPECT_EQ(99, view->columnMap[10]);
  const int r8 = row(-12.0), r9 = row(-30.0);
  const unsigned outline = 0xFF78AA50u, fill = 0xFF0C1B08u;
  EXPECT_EQ(outline, pixel(25, r8));  // outline: top-left corner
  EXPECT_EQ(outline, pixel(50, r8 + 5));
  EXPECT_EQ(fill, pixel(35, r8 + 5));
  EXPECT_TRUE(black(35, r8 - 1));
  EXPECT_EQ(outline, pixel(51, r9));
  EXPECT_EQ(fill, pixel(70, 59 - 1));
  EXPECT_TRUE(black(70, r9 - 1));
  EXPECT_EQ(r8, view->heldRows[8]);

  // Band 8 falls to -30 dB: held for 5 ms, then one row per drawing.
  levels[8] = -30.0;
  clock.advance(4);
  show(levels);
  EXPECT_EQ(r8, view->heldRows[8]);
  EXPECT_EQ(4u, view->holdTimes[8]);
  const unsigned box = pixel(35, r8 + 1);
  EXPECT_NE(0u, box & 0xFFFFFFu);  // the peak box over the bar
  EXPECT_NE(fill, box);
  EXPECT_EQ(fill, pixel(35, r9 + 2));
  clock.advance(4);
  show(levels);
  EXPECT_EQ(r8, view->heldRows[8]);  // 8 ms now, above the hold time
  show(levels);
  EXPECT_EQ(r8 + 1, view->heldRows[8]);
  show(levels);
  EXPECT_EQ(r8 + 2, view->heldRows[8]);
  EXPECT_TRUE(black(35, r8 + 1));
  // A level that reaches the held peak takes it over.
  levels[8] = -6.0;
  show(levels);
  EXPECT_EQ(row(-6.0), view->heldRows[8]);
  EXPECT_EQ(0u, view->holdTimes[8]);

  // "Infinite": the held peak never falls; a new hold time puts every held
  // peak on the bottom edge first.
  setEnum(Meter::kPeakHoldTime, 5);
  levels[8] = -30.0;
  show(levels);
  EXPECT_EQ(r9, view->heldRows[8]);
  levels[8] = -48.0;
  for (int k = 0; k < 5; ++k) {
    clock.advance(1000);
    show(levels);
  }
  EXPECT_EQ(r9, view->heldRows[8]);
  view->resetPeakHoldAndAveraging();
  EXPECT_EQ(60, view->heldRows[8]);
  EXPECT_EQ(0u, view->holdTimes[8]);
}

TEST_F(SpectrumBars, NarrowViewsAndBandsPastTheEdge) {
  // Up to 10.3 kHz band 9 (from 10240 Hz) starts in the last column: it is
  // not drawn, but its held peak follows.
  freq.setRange(value_range<float>(0.0f, 10300.0f), true);
  std::vector<double> levels(10, -200.0);
  levels[8] = -40.0;
  levels[9] = -20.0;
  show(levels);
  EXPECT_EQ(99, view->columnMap[9]);
  EXPECT_EQ(row(-20.0), view->heldRows[9]);
  EXPECT_EQ(0xFF78AA50u, pixel(98, row(-40.0)));  // band 8 ends before it
  for (int y = 0; y < 60; ++y) ASSERT_TRUE(black(99, y)) << y;

  // 1/3 octave needs 32 held rows: a view of 11 columns draws nothing.
  setEnum(Meter::kType, Meter::kThirdOctave);
  view->setBounds(0, 0, 11, 60);
  auto r = makeRecord(512, 32, [](unsigned, size_t) { return 1.0f; });
  deliver(*r);
  ASSERT_EQ(32u, view->columnMap.size());
  ASSERT_EQ(31u, view->heldRows.size());
  render();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 11; ++x) ASSERT_TRUE(black(x, y)) << x << ", " << y;
}

// The view and its element with audio on a processing thread: the view's
// analyser changes, its results, drawing, resizing and replacement never
// make the processing side touch the heap.
TEST(SpectrumViewRealTime, NoHeapCallOnTheProcessingThread) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Spectrum Real Time", 1, 1, "", "UI/Layout"));
  canvas->setPalette(new UI::VarnelPalette());
  auto* frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 399, 0, 299));
  TestSupport::TestElementHost host(String("Real Time"), 4096);
  host.forceProcessing = true;
  Meter meter(&host, ::DSP::kChannelConfigStereo, 0, 48000.0f);
  auto* view = new TavroSpectrumUI(frame, nullptr, "Spectrum", &meter, nullptr, 48000.0f, nullptr);
  UI::MemoryDrawContext dc("Real Time");
  std::vector<std::vector<float>> buffers(2, std::vector<float>(4096));
  float* ptrs[2] = {buffers[0].data(), buffers[1].data()};
  TestSupport::ProcessingThread audio;
  const unsigned sizes[] = {1, 64, 4096, 512, 1000, 17, 2048, 4096};
  uint64_t position = 0;
  unsigned drawn = 0;
  view->mouseMoveSignal.connect([](UI::Point, unsigned) {});
  for (unsigned step = 0; step < 240; ++step) {
    const unsigned n = sizes[step % 8];
    for (unsigned i = 0; i < n; ++i) {
      buffers[0][i] = float(0.5 * std::sin(0.05 * double(position + i)));
      buffers[1][i] = float(0.25 * std::sin(0.21 * double(position + i)));
    }
    position += n;
    switch (step % 24) {
      case 3: meter.SetEnumParam(::DSP::kUIThread, Meter::kDisplayMode, (step / 24) % 7); break;
      case 7: meter.SetEnumParam(::DSP::kUIThread, Meter::kType, (step / 48) % 4); break;
      case 11: view->setBounds(0, 0, 150 + int(step % 100), 60 + int(step % 30)); break;
      case 15: view->resetPeakHoldAndAveraging(); break;
      case 19: meter.SetBoolParam(::DSP::kUIThread, Meter::kShowPeakHold, step % 48 < 24); break;
      case 21:
        if (step % 120 == 21) {
          delete view;
          view = new TavroSpectrumUI(frame, nullptr, "Spectrum", &meter, nullptr, 48000.0f, nullptr);
        }
        break;
      default: break;
    }
    const unsigned calls = audio.Run([&]() { host.ProcessBlock(meter, n, ptrs); });
    ASSERT_EQ(0u, calls) << "step " << step << ", " << n << " frames";
    meter.UpdateUI();
    if (view->valueCount) {
      dc.setSize(UI::Size(view->getWidth(), view->getHeight()), 1.0f);
      dc.setClip(UI::Rect(0, view->getWidth() - 1, 0, view->getHeight() - 1));
      view->draw(dc);
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 100u);
  delete view;
  // Without a view the element runs no commands; the idle host's UI pump does.
  host.forceProcessing = false;
  host.AdvanceClock(10000);
  meter.UpdateUI();
  EXPECT_EQ(0, meter.GetAnalyserUsers(0) + meter.GetAnalyserUsers(1) + meter.GetAnalyserUsers(2) +
                   meter.GetAnalyserUsers(3));
  delete frame;
}

}  // namespace
