/*
 * Lays out an audio display frame around one waveform and checks the resulting geometry and the
 * passing of settings on to its rulers. The fixture owns the scales and builds a frame on request;
 * layoutChildren then writes the size of the display area into the time and amplitude scales,
 * where the tests read it back. The frames of a test share those scales, so one frame is deleted
 * before the next is made.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ui/views/audio-canvas/AmpRuler.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplayFrame.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/Text.h"
#include "ui/views/audio-canvas/Waveform.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class DisplayFrames : public widget_test::WidgetFixture {
 protected:
  DisplayFrames() : audio(44100.0f), time("Time", -1, -1, false), amp("Amp"), freq("Freq", false), mag("Mag") {
    time.setLength(1000);
    // View ranges include both ends: 0 to 999 shows the whole length of 1000 samples.
    time.setViewRange(value_range<uint64_t>(0, 999), true);
  }
  // A frame of the given size holding one waveform, optionally with a time
  // ruler (19 rows) and an amplitude ruler.
  UI::AudioDisplayFrame* make(int width, int height, bool timeRuler, int lanes, bool oddLanes = false,
                              bool ampRuler = false) {
    // The lane count lives in the shared amplitude scale, so each call sets it again before the
    // frame is built and laid out.
    amp.laneCount = lanes;
    timeRulerMade = timeRuler ? new UI::TimeRuler(&audio, frame, root, "TimeRuler", &time, UI::TimeRuler::Seconds,
                                                  checked_value<unsigned int>(0u))
                              : nullptr;
    ampRulerMade = ampRuler ? new UI::AmpRuler(&audio, frame, root, "AmpRuler", &amp, checked_value<unsigned int>(0u))
                            : nullptr;
    auto* f = new UI::AudioDisplayFrame(&audio, frame, root, "Frame", &time, &amp, &freq, &mag, timeRulerMade,
                                        ampRulerMade, nullptr, nullptr);
    f->setOddLanes(oddLanes);
    f->setBounds(0, 0, width, height);
    display = new UI::Waveform(&audio, frame, root, "W", 0, &updater, &time, &amp, false, true);
    f->addDisplay(display);
    return f;
  }
  UI::AudioCanvas audio;
  UI::AudioUpdater updater;
  UI::TimeScale time;
  UI::AmpScale amp;
  UI::FreqScale freq;
  UI::MagScale mag;
  // These point to the children of the latest frame and are overwritten by each make() call. The
  // tests delete just the frame and do not use these pointers afterwards.
  UI::Waveform* display = nullptr;
  UI::TimeRuler* timeRulerMade = nullptr;
  UI::AmpRuler* ampRulerMade = nullptr;
};

int pixelOf(const UI::TimeRuler& ruler, const char* text) {
  for (const auto& l : ruler.getLabels())
    if (l.text.StdString() == text) return l.pixel;
  // Far outside the 400 pixel content area, so a missing label fails the comparison instead of
  // matching some pixel by chance.
  return -1000;
}

std::vector<std::string> labelTexts(const UI::TimeRuler& ruler) {
  std::vector<std::string> out;
  for (const auto& l : ruler.getLabels()) out.push_back(l.text.StdString());
  return out;
}

TEST_F(DisplayFrames, TheDisplaysFillTheBorderedAreaInWholeLanes) {
  struct Case {
    const char* what;
    int width, height;  // of the frame; the content is 12 smaller
    int lanes;
    bool oddLanes;
    int displayHeight, adjustment;
  };
  // The content is the frame height less 12, so 82 gives 70 rows. Both two-lane results split
  // evenly around one row between the lanes: 69 is 34 + 1 + 34 and, with odd lanes, 71 is 35 + 1 +
  // 35. The adjustment is the available rows less the height used: 70 - 69 = 1 and 70 - 71 = -1.
  const Case cases[] = {
      {"one lane", 100, 80, 1, false, 68, 0},
      {"two lanes on 70 rows", 100, 82, 2, false, 69, 1},
      {"two odd lanes on 70 rows", 100, 82, 2, true, 71, -1},
      // Fewer rows than lanes: empty lanes, the height stays.
      {"three lanes on one row", 100, 13, 3, false, 1, 0},
      {"four lanes on two rows", 100, 14, 4, false, 2, 0},
  };
  for (const Case& c : cases) {
    UI::AudioDisplayFrame* f = make(c.width, c.height, false, c.lanes, c.oddLanes);
    f->layoutChildren();
    const UI::Rect r = f->getDisplayRect();
    EXPECT_EQ(r.left, 6) << c.what;
    EXPECT_EQ(r.top, 6) << c.what;
    EXPECT_EQ(display->getWidth(), c.width - 12) << c.what;
    EXPECT_EQ(display->getHeight(), c.displayHeight) << c.what;
    EXPECT_EQ(f->getHeightAdjustment(), c.adjustment) << c.what;
    EXPECT_EQ(time.pixelLength, c.width - 12) << c.what;
    EXPECT_EQ(amp.getLength(), c.displayHeight) << c.what;
    delete f;
  }
}

TEST_F(DisplayFrames, AHiddenTimeRulerGivesItsRowsToTheDisplays) {
  UI::AudioDisplayFrame* f = make(100, 80, true, 1);
  f->layoutChildren();
  EXPECT_EQ(display->getHeight(), 68 - 19);
  // There is no second layoutChildren call here: the change of visibility has to lay the frame out
  // again itself.
  f->setRulersVisible(true, true, true, false);
  EXPECT_EQ(display->getHeight(), 68);
  delete f;
}

// The unit, frame rate, time offset and amplitude mode reach the rulers
// the frame holds; a frame without them ignores the setters.
TEST_F(DisplayFrames, ForwardersReachTheRulers) {
  useTestFonts();
  // This is a static override, so the end of the test sets it back to 0.
  String::SetDecimalSeparatorForTesting('.');
  // Ten seconds at the canvas rate of 44100, so without an offset the label for second n belongs
  // to sample 44100 n.
  time.setLength(441000);
  time.setViewRange(value_range<uint64_t>(0, 440999), true);
  UI::AudioDisplayFrame* f = make(412, 200, true, 1, false, true);
  f->layoutChildren();
  ASSERT_EQ(timeRulerMade->getWidth(), 400 - ampRulerMade->getWidth());
  // Label "2" marks sample 88200; with an offset of one second it marks the
  // view's sample 44100, half as far in.
  EXPECT_EQ(pixelOf(*timeRulerMade, "2"), time.getPixelForSample(uint64_t(88200), false).get());
  f->setTimeOffset(44100);
  EXPECT_EQ(pixelOf(*timeRulerMade, "2"), time.getPixelForSample(uint64_t(44100), false).get());
  f->setTimeOffset(0);

  f->setTimeUnit(UI::TimeRuler::Samples);
  EXPECT_EQ(f->getTimeUnit(), UI::TimeRuler::Samples);
  EXPECT_EQ(timeRulerMade->getTimeUnit(), UI::TimeRuler::Samples);
  EXPECT_EQ(labelTexts(*timeRulerMade).front(), "0");

  f->setTimeUnit(UI::TimeRuler::Frames);
  f->setFrameRate(25, true);
  EXPECT_EQ(timeRulerMade->getFrameRate(), 25.0f);
  EXPECT_NE(labelTexts(*timeRulerMade).front().find(';'), std::string::npos) << "drop-frame separator";

  EXPECT_EQ(f->getAmpRulerMode(), 0);
  f->setAmpRulerMode(3);
  EXPECT_EQ(f->getAmpRulerMode(), 3);
  EXPECT_EQ(ampRulerMade->getMode(), 3);
  EXPECT_EQ(ampRulerMade->getCaption()->getText().StdString(), "%");
  delete f;

  UI::AudioDisplayFrame* bare = make(100, 80, false, 1);
  // The unit and the mode asked for differ from the Seconds and 0 expected below, so a setter that
  // stored its value without a ruler would be noticed.
  bare->setTimeUnit(UI::TimeRuler::Frames);
  bare->setFrameRate(25, true);
  bare->setTimeOffset(10);
  bare->setAmpRulerMode(2);
  EXPECT_EQ(bare->getTimeUnit(), UI::TimeRuler::Seconds);
  EXPECT_EQ(bare->getAmpRulerMode(), 0);
  delete bare;
  String::SetDecimalSeparatorForTesting(0);
}

}  // namespace
