/*
 * Drives the AudioCalculator base class through Probe, a subclass that records what the base has
 * set up by the time calculate runs. Scale descriptions go in through updateScales, and the two
 * dirty ranges that come back are compared; compute is then checked for result codes, generation
 * count, progress figures and cancelling. The base keeps its state between calls, so the outcome
 * of an updateScales call depends on the one before it. The last test reads the progress figures
 * from a second thread while compute runs.
 */
#include "ui/views/audio-canvas/AudioCalculator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Range = UI::AudioCalculator::SampleRange;

// Records what the base hands it; scrolling may be told to move pixels.
class Probe : public UI::AudioCalculator {
 public:
  // A null source will do here, because the overridden calculate reads no audio.
  explicit Probe(bool composite) : UI::AudioCalculator(nullptr, composite) {}
  int calculate(UI::DIBits*) override {
    ++calculations;
    seenCancel = isCancelled();
    seenPixels = getPixelLength();
    seenRows = getLaneRows(0);
    return result;
  }
  // With movesPixels set, answers as if the old pixels had been shifted and returns the strip that
  // came into view: 0..999 to 100..1099 gives 1000..1099. This fits scrolls shorter than the view.
  Range scrollView(const Range& oldView, const Range& newView, UI::DIBits* bitmap) override {
    ++scrolls;
    if (!movesPixels) return UI::AudioCalculator::scrollView(oldView, newView, bitmap);
    return newView.min > oldView.min ? Range(oldView.max + 1, newView.max) : Range(newView.min, oldView.min - 1);
  }
  int result = 0, calculations = 0, scrolls = 0, seenPixels = 0;
  // seenCancel starts true, so a calculate that did not run fails the check as well.
  bool seenCancel = true, movesPixels = false;
  value_range<int> seenRows{1, 0};
};

UI::AudioScaleInfo Info(uint64_t length, Range view, int lanes = 1) {
  UI::AudioScaleInfo info;
  info.lanes = lanes;
  info.length = length;
  info.view = view;
  info.ampLimits = value_range<float>(-2.0f, 2.0f);
  info.ampRange = value_range<float>(-1.0f, 1.0f);
  info.freqScaleType = 3;
  info.freqLimits = value_range<float>(20.0f, 20000.0f);
  info.freqRange = value_range<float>(20.0f, 20000.0f);
  return info;
}

TEST(AudioCalculator, UpdateScalesTellsWhatTheChangeMakesDirty) {
  struct Case {
    const char* what;
    bool movesPixels;
    void (*change)(UI::AudioScaleInfo&);
    Range data, view;
    int scrolls;
  };
  // {1, 0} is an empty range. A new length, lane count or limit makes the whole track and view
  // dirty; a new range or frequency law dirties the view alone; a mere scroll leaves it to
  // scrollView what to repaint.
  const Case cases[] = {
      {"nothing", false, [](UI::AudioScaleInfo&) {}, {1, 0}, {1, 0}, 0},
      {"the track length: everything", false, [](UI::AudioScaleInfo& i) { i.length = 20000; }, {0, 19999}, {0, 999}, 0},
      {"the lanes", false, [](UI::AudioScaleInfo& i) { i.lanes = 2; }, {0, 9999}, {0, 999}, 0},
      {"the amplitude limits", false, [](UI::AudioScaleInfo& i) { i.ampLimits = {-4, 4}; }, {0, 9999}, {0, 999}, 0},
      {"the frequency limits", false, [](UI::AudioScaleInfo& i) { i.freqLimits = {0, 22050}; }, {0, 9999}, {0, 999}, 0},
      {"only the amplitude range: repaint", false, [](UI::AudioScaleInfo& i) { i.ampRange = {-0.5f, 0.5f}; }, {1, 0},
       {0, 999}, 0},
      {"the frequency law: repaint", false, [](UI::AudioScaleInfo& i) { i.freqScaleType = 1; }, {1, 0}, {0, 999}, 0},
      {"the frequency range: repaint", false, [](UI::AudioScaleInfo& i) { i.freqRange = {100, 1000}; }, {1, 0},
       {0, 999}, 0},
      {"a scroll, repainted whole", false, [](UI::AudioScaleInfo& i) { i.view = {100, 1099}; }, {1, 0}, {100, 1099}, 1},
      {"a scroll that moves pixels", true, [](UI::AudioScaleInfo& i) { i.view = {100, 1099}; }, {1, 0}, {1000, 1099},
       1},
      {"a scroll with a repaint: no pixel moves", true,
       [](UI::AudioScaleInfo& i) {
         // Shifted pixels would still show the old amplitude range, so scrollView is not asked and
         // the whole view is dirty.
         i.view = {100, 1099};
         i.ampRange = {-0.5f, 0.5f};
       },
       {1, 0}, {100, 1099}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe p(false);
    Range data, view;
    // Sets the state to compare with; its ranges are overwritten by the second call. scrolls
    // counts from construction, so an expected 0 also shows that this first call does not scroll.
    p.updateScales(Info(10000, {0, 999}), data, view, nullptr);
    p.movesPixels = c.movesPixels;
    UI::AudioScaleInfo next = Info(10000, {0, 999});
    c.change(next);
    p.updateScales(next, data, view, nullptr);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(view, c.view);
    EXPECT_EQ(p.scrolls, c.scrolls);
  }
}

TEST(AudioCalculator, AnEmptyTrackGivesNoDataAndACompositeCalculatorOneLane) {
  Probe p(false);
  Range data, view;
  // A filled track comes first, so that the empty one is a change.
  p.updateScales(Info(10000, {0, 999}), data, view, nullptr);
  p.updateScales(Info(0, {1, 0}), data, view, nullptr);
  EXPECT_EQ(data, Range(1, 0)) << "length 0: nothing to recompute";
  EXPECT_EQ(view, Range(1, 0));
  EXPECT_EQ(p.getLength(), 0u);

  Probe composite(true);
  composite.updateScales(Info(10000, {0, 999}, 2), data, view, nullptr);
  EXPECT_EQ(composite.getLaneCount(), 1);
  Probe split(false);
  split.updateScales(Info(10000, {0, 999}, 2), data, view, nullptr);
  EXPECT_EQ(split.getLaneCount(), 2);
}

TEST(AudioCalculator, ComputeResetsCountersAndTakesTheBitmapsSize) {
  Probe p(false);
  Range data, view;
  p.updateScales(Info(10000, {0, 999}, 2), data, view, nullptr);
  const auto bitmap = UI::DIBits::create(UI::Size(300, 101));
  // Leaves 17 final columns, 3 preview columns and a set cancel flag behind for compute to clear.
  p.reportRenderProgress(17, false, 50.0f);
  p.reportRenderProgress(3, true, 50.0f);
  p.setCancel(true);
  struct Step {
    int result, reported;
  };
  int generation = p.getGeneration();
  // Results 0 and 1 pass through and larger ones are reported as 2; each compute raises the
  // generation by one whatever the result.
  for (const Step& s : {Step{0, 0}, Step{1, 1}, Step{2, 2}, Step{3, 2}, Step{17, 2}}) {
    p.result = s.result;
    EXPECT_EQ(p.compute(bitmap.get(), nullptr, nullptr), s.reported) << s.result;
    EXPECT_EQ(p.getGeneration(), ++generation);
  }
  EXPECT_FALSE(p.seenCancel) << "cleared before calculate";
  // Cleared when scheduled instead: a cancel set since stops it unstarted.
  p.setCancel(true);
  p.result = 0;
  EXPECT_EQ(p.computeUnlessCancelled(bitmap.get(), nullptr, nullptr), 1);
  EXPECT_EQ(p.getGeneration(), generation) << "nothing calculated";
  p.setCancel(false);
  EXPECT_EQ(p.computeUnlessCancelled(bitmap.get(), nullptr, nullptr), 0);
  EXPECT_EQ(p.getGeneration(), ++generation);
  EXPECT_EQ(p.getFinalColumns(), 0);
  EXPECT_EQ(p.getPreviewColumns(), 0);
  EXPECT_EQ(p.seenPixels, 300);
  EXPECT_EQ(p.seenRows, value_range<int>(0, 49)) << "two lanes on 101 rows";
  // The view 0..999 on 300 pixels gives -0.5 + 999.5 x 0.3 = 299.35, so 299.
  EXPECT_EQ(p.getPixelForSample(uint64_t(999)), 299);
  // Starts true, so the false checked below must come from the call.
  bool inside = true;
  EXPECT_EQ(p.getPixelForSample(uint64_t(2000), &inside), 600) << "-0.5 + 2000.5 x 0.3, rounded";
  EXPECT_FALSE(inside);
}

TEST(AudioCalculator, ProgressReportsStopOnTheCancelFlagOrTheReporter) {
  struct Reporter : UI::ProgressReporter {
    void setProgress(float f) override { fraction = f; }
    bool isCancelled() override { return cancelled; }
    float fraction = -1.0f;
    bool cancelled = false;
  };
  struct Reporting : Probe {
    Reporting() : Probe(false) {}
    // Reports from inside calculate, while compute has the reporter in hand, and keeps the answers
    // for the test to read.
    int calculate(UI::DIBits*) override {
      computeAnswer = reportComputeProgress(false, 40.0f);
      renderAnswer = reportRenderProgress(12, false, 30.0f);
      return 0;
    }
    bool computeAnswer = false, renderAnswer = false;
  };
  Reporting p;
  Reporter r;
  p.compute(nullptr, &r, nullptr);
  EXPECT_TRUE(p.computeAnswer);
  // The reporter gets the percentage as a fraction.
  EXPECT_FLOAT_EQ(r.fraction, 0.4f);
  EXPECT_EQ(p.getFinalColumns(), 12);
  EXPECT_FLOAT_EQ(p.getComputeProgress(false), 40.0f);
  EXPECT_FLOAT_EQ(p.getComputeProgress(true), 100.0f) << "the preview pass untouched";
  r.cancelled = true;
  p.compute(nullptr, &r, nullptr);
  EXPECT_FALSE(p.computeAnswer) << "the reporter says stop, the flag is clear";
  EXPECT_TRUE(p.renderAnswer) << "rendering does not ask the reporter";
  p.setCancel(true);
  // The flag alone stops both kinds of report, even outside compute.
  EXPECT_FALSE(p.reportComputeProgress(true, 10.0f));
  EXPECT_FALSE(p.reportRenderProgress(1, true, 10.0f));
}

// Run under ThreadSanitizer: the display's timer reads the figures while the
// worker writes them.
TEST(AudioCalculator, ProgressFiguresAreReadWhileTheyAreWritten) {
  struct Writer : Probe {
    Writer() : Probe(false) {}
    int calculate(UI::DIBits*) override {
      for (int i = 1; i <= 2000; ++i) reportRenderProgress(i, false, i * 0.05f);
      return 0;
    }
  };
  Writer w;
  std::atomic<bool> done{false};
  // Plain variables suffice: the reader alone touches them until join, and the test looks at
  // backwards after it.
  int lastSeen = 0;
  bool backwards = false;
  std::thread reader([&] {
    while (!done.load()) {
      const int columns = w.getFinalColumns();
      if (columns < lastSeen && w.getGeneration() == 1) backwards = true;
      lastSeen = columns;
      (void)w.getRenderProgress(false);
      (void)w.isCancelled();
    }
  });
  w.compute(nullptr, nullptr, nullptr);
  // The reader may get few turns or none before this, so backwards staying false means that no
  // fall was seen, not that many figures were compared.
  done.store(true);
  reader.join();
  EXPECT_FALSE(backwards);
  EXPECT_EQ(w.getFinalColumns(), 2000);
}

}  // namespace
